// The pieces the generated layouts are written with, as the layout sources'
// XML: attributes, rectangles, skinned buttons, labels, edit fields, boxes
// and pagers (SampleOptions.cpp).
#pragma once

#include <string>

namespace sample::layoutxml {
// The button skin of "ui_button.hvb" and the text colours by state.
extern const char* const kSkin;
extern const char* const kColours;

std::string Attr(const char* key, const std::string& v);
std::string Rect(int x, int y, int w, int h);
// A skinned button; extra attributes go behind.
std::string Button(const std::string& name, int x, int y, int w, int h, const std::string& text,
                   const std::string& extra = "");
std::string Switch(const std::string& name, int x, int y, int w, const std::string& text, int value = 0);
std::string Choice(const std::string& name, int x, int y, int w, const std::string& text, int value, int group);
std::string Label(const std::string& name, int x, int y, int w, int h, const std::string& text,
                  const char* style = "0x9");
std::string Edit(const std::string& name, int x, int y, int w, const std::string& extra = "");
std::string Stepper(const std::string& prev, const std::string& text, const std::string& next, int x, int y,
                    int value = 0);
// The opening tag of a box.
std::string Open(const char* tag, const std::string& name, int x, int y, int w, int h, const std::string& extra = "");
// A pager of rows of type 27 named prefix0 and on, with PREV and NEXT.
std::string Pager(const std::string& name, const std::string& prefix, int x, int y, int w, int rows, int group);
std::string HideBox(int w, int h);
} // namespace sample::layoutxml
