// The option pages of the fake publisher-SDK game linkpeer ("LINKPEER.gsc"):
// every kind of control, options nested in options, a page tall enough to
// scroll, and the texts in English and German.
#pragma once

#include <string>

namespace sample {

std::string LinkPeerOptionFile();

} // namespace sample
