// The one formatter for texts that come from outside the program (registry
// values, downloaded configuration, language files) and carry printf-style
// fields: such a text is never handed to printf.
//
// Only %s, %d, %i and %u are fields, filled from the arguments in order. A
// field whose argument is missing, or of the other kind (text for a number
// field, a number for %s), gives empty text; %d and %i print an integer as
// signed 32 bits, %u as unsigned 32 bits; "%%" is one '%'; any other '%'
// sequence (flags, widths, %n, %x, ...) stays in the result as it stands.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace client {

class FormatArg {
public:
    FormatArg(const char* text) : text_(text ? text : ""), isText_(true) {}
    FormatArg(const std::string& text) : text_(text), isText_(true) {}
    FormatArg(int value) : number_(value) {}
    FormatArg(unsigned value) : number_(value) {}
    FormatArg(long value) : number_(value) {}
    FormatArg(unsigned long value) : number_(static_cast<int64_t>(value)) {}

    bool IsText() const { return isText_; }
    std::string_view Text() const { return text_; }
    int64_t Number() const { return number_; }

private:
    std::string_view text_;
    int64_t number_ = 0;
    bool isText_ = false;
};

std::string SafeFormat(std::string_view format, std::initializer_list<FormatArg> args);

} // namespace client
