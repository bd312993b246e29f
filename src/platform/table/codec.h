#pragma once
// Single-byte code pages as lookup tables built once from ICU's converters.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/dbf.h"

namespace platform::table::detail {

class Codec {
  public:
    // Throws when ICU has no converter for the code page.
    static const Codec& get(CodePage code_page);
    static bool has(CodePage code_page);

    // Appends the UTF-8 of bytes to out; false at a byte the code page does not define.
    bool decode(std::string_view bytes, std::string& out) const;
    // Appends the code-page bytes of utf8 to out; false at a character it cannot hold.
    bool encode(std::string_view utf8, std::string& out) const;

    explicit Codec(CodePage code_page);  // throws when ICU has no converter

  private:
    std::array<std::string, 256> to_utf8_;
    std::array<bool, 256> defined_{};
    // Byte of each character of the basic plane above ASCII; 0 where the code page has none.
    std::vector<unsigned char> from_unicode_ = std::vector<unsigned char>(0x10000, 0);
};

// Number of characters (code points) of a UTF-8 text.
std::size_t utf8_length(std::string_view s);

}  // namespace platform::table::detail
