#include "FigureText.h"

#include <charconv>

std::string FigureText(double value) {
    char buf[64];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 1);
    std::string text(buf, r.ptr);
    // -0.04 and -0.0 round to a zero that keeps its sign.
    if (text.size() > 1 && text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos) text.erase(0, 1);
    return text;
}
