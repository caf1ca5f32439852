/*
 * Turns one typed line into a Command: text to send to the plug-in, a help, quit or nothing
 * action, or a refusal with its reason. InterpretCommand vets and trims the line, splits it into
 * words and picks the reader: FullForm when the first word is pantrix in any letter case, else
 * ShortForm, which hands the setout changes and camp to functions of their own. The short form
 * builds its text anew from checked words, while the full form keeps what was typed after the
 * keyword. The words are views into the trimmed line, so the line must outlive them. Nothing here
 * keeps state between lines.
 */
#include "base/commands.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/escape.h"
#include "console/command_parser.h"
#include "game/memory_map.h"

namespace pantrix::tool {

namespace {

using Action = Command::Action;

// The second field of Command holds the reason here and the text to send for Action::Send.
Command Refuse(std::string reason) {
    return Command{Action::Refuse, std::move(reason)};
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Changes ASCII letters only, whatever the locale, so the bytes of a UTF-8 character pass through
// as they are. The result serves to compare keywords; a setout name never goes through it.
std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return out;
}

std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    quoted.append(EscapeText(text)).push_back('"');
    return quoted;
}

// Only plain decimal numbers: the plug-in would read "abc" as setout 0 and "5x" as 5, which is
// never what was meant. The value is the plug-in's own reading of the word.
std::string CheckSetoutNumber(std::string_view word, std::string_view verb) {
    // An empty result means the word is a valid number. One leading sign is set aside for the
    // digit test, so "+5" passes and a lone "-" is refused as no number.
    std::string_view digits = word;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::string(verb) + " needs a setout number from 0 to 79, not " + Quoted(word);
    }
    // The sign counts again here: "-3" passed the digit test and is refused by the range instead.
    const std::int32_t value = ReadSetoutNumber(word);
    if (value < kFirstSetout || value > kLastSetout) {
        // The word holds nothing but digits and perhaps a sign by now, so it needs no quoting.
        return "setout " + std::string(word) + " does not exist: setouts are numbered 0 to 79";
    }
    return {};
}

// The setout changes: "save N [name]", "rename N name", "copy N M", "restore N". A name is the rest
// of the line after the number, blanks inside kept, as the plug-in reads it.
bool IsSetoutChange(const std::string& keyword) {
    return keyword == "save" || keyword == "rename" || keyword == "copy" || keyword == "restore";
}

// Finds the name by position, since joining the words again would lose runs of blanks: in "save 5
// My  Set" the rest after "5" is "  My  Set" and the name "My  Set". The words must be views into
// this same text, or the pointer difference means nothing, and words[1] must exist. An empty
// result means no name was given.
std::string_view NameAfter(std::string_view text, const std::vector<std::string_view>& words) {
    const std::string_view number = words[1];
    std::string_view rest =
        text.substr(static_cast<std::size_t>(number.data() + number.size() - text.data()));
    const std::size_t start = rest.find_first_not_of(' ');
    return start == std::string_view::npos ? std::string_view() : rest.substr(start);
}

Command SetoutChange(const std::string& keyword, std::string_view text,
                     const std::vector<std::string_view>& words) {
    const bool copy = keyword == "copy";
    const bool named = keyword == "save" || keyword == "rename";
    const std::size_t numbers = copy ? 2 : 1;
    // The keyword counts as a word too: "copy 3" has two words where three are needed. This test
    // must come before the loop and NameAfter, which index the words without looking at their
    // count.
    if (words.size() < 1 + numbers) {
        return Refuse(keyword + (copy ? " needs two setout numbers from 0 to 79 (copy N M)"
                                      : " needs a setout number from 0 to 79"));
    }
    std::string wire = "pantrix " + keyword;
    for (std::size_t k = 1; k <= numbers; ++k) {
        if (std::string problem = CheckSetoutNumber(words[k], keyword); !problem.empty()) {
            return Refuse(std::move(problem));
        }
        // The number is written anew from its value, so "copy 03 +7" becomes "pantrix copy 3 7".
        wire += " " + std::to_string(ReadSetoutNumber(words[k]));
    }
    if (!named) {
        // Only copy and restore can have surplus words; for save and rename whatever follows the
        // number is the name.
        if (words.size() > 1 + numbers) {
            return Refuse(keyword + " takes " + (copy ? "two numbers" : "one number") + ", not " +
                          Quoted(words[1 + numbers]));
        }
        return Command{Action::Send, std::move(wire)};
    }
    const std::string_view name = NameAfter(text, words);
    if (keyword == "rename" && name.empty()) {
        return Refuse("rename needs a name after the setout number");
    }
    // The limit counts bytes, not characters, so a name in a script with several bytes per
    // character reaches it sooner.
    if (name.size() > host_map::kSetoutNameMax) {
        return Refuse("a setout name has at most " + std::to_string(host_map::kSetoutNameMax) +
                      " bytes, not " + std::to_string(name.size()));
    }
    if (!name.empty()) {
        wire.append(" ").append(name);
    }
    return Command{Action::Send, std::move(wire)};
}

Command FullForm(std::string_view line, const std::vector<std::string_view>& words) {
    // The plug-in ignores any other spelling of its keyword.
    std::string wire = "pantrix";
    // The line comes in trimmed, so it starts with words[0] and the cut falls right after the
    // keyword: "PANTRIX  set 5" becomes "pantrix  set 5", its blanks kept.
    wire += line.substr(words[0].size());
    // What the plug-in will do with it is what its own reader says.
    const ConsoleCommand parsed = ParseConsoleCommand(wire);
    if (words.size() < 2) {
        return Refuse(
            "pantrix needs a command after it: default, set N, reload, refill, undo, list, "
            "preview [N], save N [name], rename N name, copy N M, restore N, camp here, camp "
            "forget or where");
    }
    // The parser gives no reason, so the message is chosen by the second word.
    if (parsed.kind == ConsoleCommandKind::None) {
        const std::string second = Lower(words[1]);
        return Refuse(IsSetoutChange(second) ? second + " needs its setout numbers (type help)"
                      : second.starts_with("camp") ? std::string("camp needs here or forget")
                                                   : "set needs a setout number from 0 to 79");
    }
    const bool set = parsed.kind == ConsoleCommandKind::Set;
    // These kinds get the stricter number check on top of the parser's answer. A preview of the
    // current setout has no number to check. The number is still sent as typed, unlike in the
    // short form.
    if (set || (parsed.kind == ConsoleCommandKind::Preview && !parsed.current)) {
        if (std::string problem = CheckSetoutNumber(words[2], set ? "set" : "preview");
            !problem.empty()) {
            return Refuse(std::move(problem));
        }
    }
    return Command{Action::Send, std::move(wire)};
}

// "camp here" and "camp forget": the camp's own word is the command's second word.
Command CampForm(const std::vector<std::string_view>& words) {
    const std::string what = words.size() > 1 ? Lower(words[1]) : "";
    if (what != "here" && what != "forget") {
        return Refuse(
            "camp needs here or forget: camp here marks the camp you stand at, camp "
            "forget removes the marked one in reach");
    }
    if (words.size() > 2) {
        return Refuse("camp " + what + " takes no more words, not " + Quoted(words[2]));
    }
    return Command{Action::Send, "pantrix camp " + what};
}

// The setout changes and camp branch off first because they have their own rules for how many
// words may follow.
Command ShortForm(std::string_view text, const std::vector<std::string_view>& words) {
    const std::string keyword = Lower(words[0]);
    if (IsSetoutChange(keyword)) {
        return SetoutChange(keyword, text, words);
    }
    if (keyword == "camp") {
        return CampForm(words);
    }
    const bool numbered = keyword == "set" || keyword == "preview";
    // Counts the keyword itself, so words[wanted] is the first surplus word: for "undo now" it is
    // 1 and the refusal quotes "now".
    const std::size_t wanted = numbered ? 2 : 1;
    const bool known = keyword == "set" || keyword == "default" || keyword == "reload" ||
                       keyword == "refill" || keyword == "undo" || keyword == "list" ||
                       keyword == "preview" || keyword == "where" || keyword == "help" ||
                       keyword == "quit" || keyword == "exit";
    if (!known) {
        return Refuse("unknown command " + Quoted(words[0]) + " (type help for the commands)");
    }
    if (keyword == "set" && words.size() < 2) {
        return Refuse("set needs a setout number from 0 to 79");
    }
    // Comes before help and quit are acted on, so "quit now" is refused and does not leave.
    if (words.size() > wanted) {
        return Refuse(keyword + " takes " + (numbered ? "one number" : "no more words") + ", not " +
                      Quoted(words[wanted]));
    }
    if (keyword == "help") {
        return Command{Action::Help, {}};
    }
    if (keyword == "quit" || keyword == "exit") {
        return Command{Action::Quit, {}};
    }
    if (numbered && words.size() == 2) {
        if (std::string problem = CheckSetoutNumber(words[1], keyword); !problem.empty()) {
            return Refuse(std::move(problem));
        }
        // "+5" and "05" mean 5; the plug-in would read them so too, but send the plain form.
        return Command{Action::Send,
                       "pantrix " + keyword + " " + std::to_string(ReadSetoutNumber(words[1]))};
    }
    // The keywords without a number end here, and so does preview alone, which means the current
    // setout.
    return Command{Action::Send, "pantrix " + keyword};
}

}  // namespace

// The plug-in separates words at blanks only; a run of blanks is one separator.
std::vector<std::string_view> SplitWords(std::string_view text) {
    // The views point into the caller's text and copy nothing. Text that is empty or all blanks
    // gives no words.
    std::vector<std::string_view> words;
    for (;;) {
        const std::size_t start = text.find_first_not_of(' ');
        if (start == std::string_view::npos) {
            break;
        }
        text.remove_prefix(start);
        // After the last word find gives npos, which min turns into the end of the text.
        const std::size_t end = std::min(text.find(' '), text.size());
        words.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return words;
}

Command InterpretCommand(std::string_view line) {
    // Measured before trimming, so blanks around the command count towards the limit.
    if (line.size() > kMaxCommandBytes) {
        return Refuse("the line is too long (" + std::to_string(line.size()) +
                      " bytes); a command has at most " + std::to_string(kMaxCommandBytes));
    }
    const std::string_view text = Trim(line);
    if (text.empty()) {
        return Command{Action::Nothing, {}};
    }
    const bool control = std::any_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up would be negative and count as control
        // characters without this cast, and names in UTF-8 would be refused.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
    // Trim has removed tabs and line ends at the edges only; one between words is refused here, as
    // SplitWords would leave it inside a word.
    if (control) {
        return Refuse("the line holds control characters: " + Quoted(text));
    }
    const std::vector<std::string_view> words = SplitWords(text);
    // The text is not empty and starts with no blank, so words[0] exists for both forms.
    if (Lower(words[0]) == "pantrix") {
        return FullForm(text, words);
    }
    return ShortForm(text, words);
}

// The setout range and the name limit are written out in this text, so a change to their constants
// must be repeated here by hand. The last line has no line end.
std::string HelpText() {
    return "Commands (one per line):\n"
           "  set N      choose setout N (0 to 79) and refill from it\n"
           "  default    choose the default setout from the settings and refill\n"
           "  refill     refill from the current setout\n"
           "  undo       put back what the last refill or setout change changed (once; not\n"
           "             after it changed since, nor after another refill was stopped)\n"
           "  reload     read the plug-in's files again\n"
           "  list       show the save's setouts that have a name, the current one marked\n"
           "  preview N  show what a refill from setout N would do now, changing nothing\n"
           "             (preview alone: the current setout)\n"
           "  save N [name]  make setout N what you carry now (its name stays, or becomes\n"
           "             the name given; a setout without a name needs one)\n"
           "  rename N name  give setout N a new name (at most 39 bytes)\n"
           "  copy N M   make setout M a copy of setout N\n"
           "  restore N  put setout N back as the newest backup of the save holds it\n"
           "             (before its first change in a session, Pantrix backs up the save's\n"
           "             setouts to nativePC/plugins/PantrixBackups; undo undoes any of these)\n"
           "  camp here  mark the camp you stand at, so refills work there (stages 101 to 199)\n"
           "  camp forget\n"
           "             forget the marked camp you stand at\n"
           "  where      show where you stand and how far the nearest camp is\n"
           "  pantrix ... the full form, sent as typed (e.g. pantrix set 5)\n"
           "  help       this list\n"
           "  quit       leave (end of input does the same)";
}

}  // namespace pantrix::tool
