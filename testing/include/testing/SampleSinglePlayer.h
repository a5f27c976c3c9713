// The single-player pages' sample content: the texts they name by id in
// "strings.res" (table 38), the sample mod "sample" with its "campaign.xml",
// team members, three-kit outfit and briefed mission with its pictures.
#pragma once

#include <vector>

#include "testing/SampleContent.h"
#include "testsupport/StringsResWriter.h"

namespace sample {
// Table 38's entries for the single-player pages; entries already used stay.
void SinglePlayerStrings(stringsres::File& strings);
} // namespace sample
