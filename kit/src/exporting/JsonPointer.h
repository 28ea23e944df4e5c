// The JSON pointer form of an object key, as every refusal of a product
// file names the value at fault: "~" and "/" escaped ("a/b~c" is "a~1b~0c").
#pragma once

#include <string>
#include <string_view>

namespace ebomkit {

inline std::string PointerToken(std::string_view key) {
  std::string out;
  for (char c : key) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace ebomkit
