#pragma once

#include <string_view>

#include "encoding/encoding.h"
#include "encoding/encoding_detector.h"

namespace juanzhi {

// How an encoding and a detection read for a user: "GBK", "UTF-8（带 BOM）",
// ...; how sure it is; what else it could be; why a file is no text.
std::string_view encodingLabel(Encoding encoding);
std::string_view certaintyLabel(Certainty certainty);
std::string_view unreadableLabel(Unreadable unreadable);
// The reading an unsure decision could also be: "Big5", "EUC-KR（韩文）"...
std::string_view rivalLabel(Rival rival);

}  // namespace juanzhi
