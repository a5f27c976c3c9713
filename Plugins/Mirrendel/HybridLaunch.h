// The hybrid-executable game starter's own rules, apart from the window: the
// launch record that carries the client command line from the session's
// master to the members (a peer format), the templates of the game's XML file
// turned into argument words, a peer's line checked against the member's own
// client template, and the program and folder taken from the member's own
// catalogue entry. Nothing here goes through a shell: words stay words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mirrendel {

// The launch record on the wire: a 32-bit little-endian result code (0: a
// command line follows), the line from byte 4 NUL-terminated at byte 254 at
// the latest, bytes 255 to 259 zero.
inline constexpr size_t kLaunchRecordSize = 260;
inline constexpr size_t kLaunchRecordData = 255;
inline constexpr size_t kLaunchLineMax = kLaunchRecordData - 4 - 1;

struct LaunchRecord {
    int32_t code = 0;
    std::string line;
};

// The 260 bytes; none when the line does not fit (a longer line is refused,
// never cut: a cut line would start the game with other options).
std::optional<std::vector<uint8_t>> EncodeLaunchRecord(const LaunchRecord& record);
// From a peer: at most the record's bytes are read; the line ends at its NUL
// or at byte 254, whichever comes first. None below 4 bytes.
std::optional<LaunchRecord> DecodeLaunchRecord(const uint8_t* data, size_t size);

// What a template's placeholders stand for.
struct TemplateValues {
    std::string player, room, password;
    int32_t maxPlayers = 0;
};

// Splits the template into words first, then replaces "%PLAYERNAME%",
// "%ROOMNAME%" and "%MAXPLAYERS%" in each word: a name with blanks stays one
// word. "%ROOMPASSWORD%" is kept for the launch.
std::vector<std::string> ExpandTemplateWords(const std::string& text, const TemplateValues& values);
// The words as one line that SplitArguments gives back word for word.
std::string JoinArguments(const std::vector<std::string>& words);
// The words of a stored line with the password put in: with the game's
// environment entry named (passwordVariable) a word that is the placeholder
// alone is dropped and the password goes to the environment, elsewhere the
// placeholder is replaced in the words.
struct LaunchWords {
    std::vector<std::string> words;
    std::vector<std::pair<std::string, std::string>> environment;
};
LaunchWords WordsForLaunch(const std::string& storedLine, const std::string& password,
                           const std::string& passwordVariable);

// A peer's line may carry only the option words ("-x") of the member's own
// client template and no control characters; the check reads the words as
// the line splits.
bool PeerLineAllowed(const std::string& peerLine, const std::string& ownClientTemplate);
bool PeerWordsAllowed(const std::vector<std::string>& words, const std::string& ownClientTemplate);
// A peer's line as the words the member's game is started with: split,
// checked, expanded and checked again (a placeholder's value may begin with
// "-"), and only words that a joined line gives back unchanged; none when
// any check fails.
std::optional<std::vector<std::string>> PeerLaunchWords(const std::string& peerLine,
                                                        const std::string& ownClientTemplate,
                                                        const TemplateValues& values);
// An environment entry's name as the game's XML may give it.
bool ValidVariableName(const std::string& name);

// The program of the member's own catalogue entry: "ExePath" (Windows form)
// and a bare "Exec" joined with one separator; none when "Exec" is empty or
// names a folder.
std::optional<std::string> ProgramPath(const std::string& exePath, const std::string& exec);

} // namespace mirrendel
