// UI layout sources: one XML file a screen, compiled into the records of the
// UI resource file (UiResourceWriter.h). The elements:
//   <component>  type 0 unless type="" says otherwise: the component record
//   <container>  type 1: the container record, its children inside it
//   <screen>     a container of a screen type (type="" required) with the
//                screen record ahead: pda (the PDA map name), pda-text-id
//   <text>       type 3 (27, 29): the text component's fields
//   <box>        type 5 (6, 7, 8): the text box's fields
// Attributes of every element: type name x y w h flags state style frame
// colour (a colour id) neighbours="up,down,previous,next" texture (the
// texture file, the component record's text) texture-w texture-h
// rects="l,t,r,b;..." colour-ids="a,b" draws blend; of containers spare
// transition pass-parent pass-opener spare-word render-after; of texts font
// text text-id value value-id colours="normal,highlighted,selected,disabled,
// pressed" margin-x margin-y linger group selected sound sound-id; of boxes
// font text string-id left top highlight="r,g,b,a" normal="r,g,b,a" and, for
// type 6, scroll password file-name; of the pager (container type 9) rows;
// of the sprite (component type 4) stretch-x stretch-y pick. Numbers are decimal or 0x hex; a colour
// id may be written as a name of the caller's colour table.
#pragma once

#include <map>
#include <string>

#include "testsupport/UiResourceWriter.h"

namespace uilayout {

// The screen of an XML text; false with the reason (and the line) in error.
bool Compile(const std::string& xml, const std::map<std::string, uint32_t>& colourNames, uires::Node& out,
             std::string& error);

} // namespace uilayout
