// The sample content of the after-action page: the medal and ribbon picture
// "aa_medals.hvb" (256 x 64: award k in the column at 24 k texels, level L
// in the row at 20 (L - 1), three levels; medals are round, ribbons
// striped), the after-action music "sound/afteract_vic.wav" (a rising major
// arpeggio) and "sound/afteract_loss.wav" (a falling minor line), and table
// 38's texts the page, its choices and the pop-up menu read.
#pragma once

#include "testing/SampleContent.h"
#include "testsupport/StringsResWriter.h"

namespace sample {

std::vector<ContentFile> AfterActionFiles();
// Adds table 38's after-action texts (tables grown to 39 when shorter).
void AfterActionStrings(stringsres::File& strings);

} // namespace sample
