/*
 * Assembles the option pages of linkpeer as one string: a page header with two buttons, two pages
 * of controls, then a section of words per token. The controls name their captions by LP_ tokens
 * and the table near the end supplies the English and German words, so a token added to a page
 * needs an entry there too.
 */
#include "testing/SampleLobbyOptions.h"

#include <vector>

namespace sample {

namespace {

struct Text {
    const char* token;
    const char* en;
    const char* de;
};

// The file's words for a rectangle of one row.
std::string Row(int x, int y, int w, int h = 16)
{
    // Right and bottom edges are written in place of width and height: Row(8, 4, 190) gives "8 4
    // 198 20".
    return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x + w) + " " + std::to_string(y + h);
}

} // namespace

std::string LinkPeerOptionFile()
{
    std::string f = "; The option pages of linkpeer, the fake game of the lobby's link.\n"
                    "; Written by corvane_write_samples (testing/src/SampleLobbyOptions.cpp).\n"
                    "[PAGE_INFO]\n2 0\n[BUTTON]\n" + Row(8, 200, 40) + "\n" + Row(160, 200, 40) + "\n";
    // Page 0: the session's basics.
    f += "[PAGE_0]\n7 190\n";
    f += "TEXT " + Row(8, 4, 190) + " 0 LP_TITLE\n";
    f += "EDIT " + Row(8, 24, 190) + " 0 1 LP_SERVER 1 LP_SERVER_DEFAULT\n";
    // The height of 100 replaces the one-row default, so the rectangle runs from 44 to 144. The 4
    // matches the number of maps, which LP_MAPS holds in one text split by question marks.
    f += "COMBOBOX " + Row(8, 44, 190, 100) + " 0 1 LP_MAP 4 LP_MAPS 0\n";
    f += "CHECKBOX " + Row(8, 68, 190) + " 0 1 LP_FF 0 1 LP_FF\n";
    f += "; the player's own tag stays out of the session's text\n";
    f += "EDIT " + Row(8, 88, 190) + " 1 1 LP_TAG 0\n";
    // The third number after the caption token matches the entries nested directly below: 1 here
    // for the CHECKBOX, 0 for LP_VERSUS. The page's leading 7 leaves nested entries out.
    f += "OPTION " + Row(8, 112, 190) + " 0 1 LP_COOP 1 1 1 1 LP_COOP\n";
    f += "  CHECKBOX " + Row(24, 132, 170) + " 0 1 LP_RESPAWN 1 1 LP_RESPAWN\n";
    f += "OPTION " + Row(8, 152, 190) + " 0 1 LP_VERSUS 0 1 0 1 LP_VERSUS\n";
    // Page 1: the rules, an option inside an option, taller than the sheet.
    f += "[PAGE_1]\n3 330\n";
    // Two direct children, the inner OPTION and the EDIT; the COMBOBOX counts for LP_TIME instead.
    f += "OPTION " + Row(8, 4, 190) + " 0 1 LP_LIMITS 1 2 2 1 LP_LIMITS\n";
    f += "  OPTION " + Row(24, 24, 170) + " 0 1 LP_TIME 1 3 1 1 LP_TIME\n";
    f += "    COMBOBOX " + Row(40, 44, 150, 100) + " 0 1 LP_MINUTES 3 LP_TEN LP_TWENTY LP_THIRTY 1\n";
    f += "  EDIT " + Row(24, 68, 170) + " 0 1 LP_SCORE 1 LP_SCORE_DEFAULT\n";
    f += "TEXT " + Row(8, 200, 190) + " 0 LP_NOTE\n";
    f += "TEXT " + Row(8, 310, 190) + " 0 LP_END\n\n";
    const std::vector<Text> texts = {
        {"LP_TITLE", "Link|Peer|session", "Link-Peer-Sitzung"},
        {"LP_SERVER", "Server:|", "Server:|"},
        {"LP_SERVER_DEFAULT", "Peer|Yard", ""},
        {"LP_MAP", "Map:|", "Karte:|"},
        {"LP_MAPS", "Yard?Docks?Tower?Compound", "Hof?Hafen?Turm?Gelaende"},
        {"LP_FF", "Friendly|fire", "Eigenbeschuss"},
        {"LP_TAG", "My|tag:|", "Mein|Kuerzel:|"},
        {"LP_COOP", "Cooperative", "Kooperativ"},
        {"LP_RESPAWN", "Respawn", "Wiedereinstieg"},
        {"LP_VERSUS", "Versus", "Gegeneinander"},
        {"LP_LIMITS", "Limits", "Grenzen"},
        {"LP_TIME", "Time|limit", "Zeitlimit"},
        {"LP_MINUTES", "Minutes:|", "Minuten:|"},
        {"LP_TEN", "10", ""},
        {"LP_TWENTY", "20", ""},
        {"LP_THIRTY", "30", ""},
        {"LP_SCORE", "Score|limit:|", "Punktelimit:|"},
        {"LP_SCORE_DEFAULT", "50", ""},
        {"LP_NOTE", "Scroll|for|more", "Weiter|unten|mehr"},
        {"LP_END", "End|of|the|rules", "Ende|der|Regeln"},
    };
    for (const Text& t : texts) {
        f += "[" + std::string(t.token) + "]\nen=" + t.en + "\n";
        // An empty German text gets no de= line: LP_TEN becomes a section with en=10 alone.
        if (*t.de) f += std::string("de=") + t.de + "\n";
    }
    return f;
}

} // namespace sample
