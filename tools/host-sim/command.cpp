/*
 * Turns one text line into a typed Command, or into a reason for refusing it. ParseCommand splits
 * the line into words, compares the first with the verbs in turn, and leaves setout and break
 * lines to helpers of their own. Numbers go through small parsers that yield nothing unless the
 * whole word is used and fits the type, so a Parsed holds either a complete command or an error
 * text. Nothing is kept between lines. The words are views into the caller's line, so text that
 * outlives the call is copied into a std::string first.
 */
#include "command.h"

#include <charconv>
#include <cstddef>
#include <system_error>

namespace hostsim {
namespace {

// Splits at blanks and tabs; a run of them counts as one separator, so "  stage   0x69 " gives
// "stage" and "0x69". The views stay valid only as long as the text behind `line`.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
            ++at;
        }
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') {
            ++end;
        }
        // Trailing blanks bring `at` to the end of the line with no word left; without this check
        // they would add an empty word and upset the word counts the commands are matched by.
        if (end > at) {
            words.push_back(line.substr(at, end - at));
        }
        at = end;
    }
    return words;
}

// Decimal, or hex with 0x; the whole word must be the number.
template <class T>
std::optional<T> Number(std::string_view word) {
    // More than two characters are needed for the prefix, so a bare "0x" is read as decimal and
    // refused at the "x". A leading zero does not mean octal: "010" is ten.
    int base = 10;
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        word.remove_prefix(2);
        base = 16;
    }
    T value{};
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, base);
    // from_chars stops quietly at the first character it can't use, so "10x" would pass as 10
    // without the comparison with the word's end. A value too large for T comes back as an error,
    // and so does a minus sign when T is unsigned.
    if (error != std::errc() || end != word.data() + word.size() || word.empty()) {
        return std::nullopt;
    }
    return value;
}

// Takes plain and exponent forms whatever the locale, so "1e3" is 1000; there is no 0x form here.
std::optional<float> Float(std::string_view word) {
    float value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size() || word.empty()) {
        return std::nullopt;
    }
    return value;
}

// id:count or id:count:extra, the extra always hex.
std::optional<Item> ParseItem(std::string_view word) {
    // The word is cut at its first colon, and what follows is cut at the next one: "7:0:0x1F"
    // gives id 7, count 0 and extra 31. The count is signed, the id is not.
    const std::size_t colon = word.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    Item item;
    const auto id = Number<std::uint32_t>(word.substr(0, colon));
    std::string_view rest = word.substr(colon + 1);
    const std::size_t second = rest.find(':');
    // With no second colon `second` is npos, and substr then takes the whole rest as the count.
    const auto count = Number<std::int32_t>(rest.substr(0, second));
    if (!id || !count) {
        return std::nullopt;
    }
    item.id = *id;
    item.count = *count;
    if (second != std::string_view::npos) {
        std::string_view extra = rest.substr(second + 1);
        // The prefix is optional because the extra is hex either way: "10" means sixteen here but
        // ten as an id or a count. Number would read it as decimal, hence the separate from_chars
        // call.
        if (extra.size() > 2 && extra[0] == '0' && (extra[1] == 'x' || extra[1] == 'X')) {
            extra.remove_prefix(2);
        }
        std::uint64_t value = 0;
        const auto [end, error] =
            std::from_chars(extra.data(), extra.data() + extra.size(), value, 16);
        // A third colon stops the parse before the end, so "1:2:3:4" is refused, as is "1:2:" with
        // nothing after its colon.
        if (error != std::errc() || end != extra.data() + extra.size() || extra.empty()) {
            return std::nullopt;
        }
        item.extra = value;
    }
    return item;
}

// [@first] item... ; with @first only the named entries change.
std::optional<ItemList> ParseItems(const std::vector<std::string_view>& words, std::size_t from,
                                   std::size_t capacity, std::string& error) {
    // Reads the words from index `from` on. `error` is written only on failure. No words at all is
    // a valid list: it has no items and keeps clearRest set, which asks for every entry to be
    // emptied.
    ItemList list;
    if (from < words.size() && words[from].starts_with('@')) {
        const auto first = Number<std::size_t>(words[from].substr(1));
        // With a capacity of 40 the last start allowed is @39. Keeping `first` below the capacity
        // also keeps the sum in the final check small.
        if (!first || *first >= capacity) {
            error = "bad start entry " + std::string(words[from]);
            return std::nullopt;
        }
        list.first = *first;
        list.clearRest = false;
        ++from;
    }
    for (std::size_t i = from; i < words.size(); ++i) {
        const auto item = ParseItem(words[i]);
        if (!item) {
            error = "bad item " + std::string(words[i]) + " (id:count[:hex])";
            return std::nullopt;
        }
        list.items.push_back(*item);
    }
    // Covers both forms, since `first` is 0 without a start entry. With a capacity of 40, "@39"
    // followed by two items makes 41 and is refused.
    if (list.first + list.items.size() > capacity) {
        error = "more than " + std::to_string(capacity) + " entries";
        return std::nullopt;
    }
    return list;
}

// The rest of the line after the first `skip` words, blanks kept (a setout name may hold them).
std::string_view RestAfter(std::string_view line, std::size_t skip) {
    // Walks the line with the same separators as Words, so both agree on where a word ends. For
    // "setout 3 name Hunt  Gear " and a skip of 3 it stops right after "name", and the result is
    // "Hunt  Gear " with its inner and trailing blanks.
    std::size_t at = 0;
    for (std::size_t word = 0; word < skip; ++word) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
            ++at;
        }
        while (at < line.size() && line[at] != ' ' && line[at] != '\t') {
            ++at;
        }
    }
    // When the line ends with the last skipped word there is no separator to step over. `at` then
    // equals the size, for which substr gives an empty view; one further and it would throw.
    if (at < line.size()) {
        ++at;  // the one separator after the last skipped word
    }
    return line.substr(at);
}

Parsed Fail(std::string error) {
    return Parsed{std::nullopt, std::move(error)};
}
// Taking a Command by value lets callers pass any of its structs directly; the variant is built at
// the call.
Parsed Ok(Command command) {
    return Parsed{std::move(command), {}};
}

// Needs the raw line besides the words, because splitting loses the blanks that belong to a name.
Parsed ParseSetout(std::string_view line, const std::vector<std::string_view>& words) {
    if (words.size() < 3) {
        return Fail("usage: setout <n> name|items|tail ...");
    }
    const auto setout = Number<std::uint32_t>(words[1]);
    if (!setout || *setout >= kSetouts) {
        return Fail("setout number must be 0 to 79");
    }
    const std::string_view what = words[2];
    if (what == "name") {
        const std::string_view name = RestAfter(line, 3);
        // Counts bytes, not characters, and trailing blanks count too. An empty name is accepted.
        if (name.size() > kNameBytes) {
            return Fail("a name has at most 40 bytes");
        }
        return Ok(SetSetoutName{*setout, std::string(name)});
    }
    if (what == "items") {
        std::string error;
        // The items start after "setout", the number and "items". The error names the offending
        // word, so it is passed on unchanged.
        auto list = ParseItems(words, 3, kSetoutEntries, error);
        if (!list) {
            return Fail(error);
        }
        return Ok(SetSetoutItems{*setout, std::move(*list)});
    }
    // Any other number of words falls through to the usage line below, while a value such as 256
    // gets the message about the byte.
    if (what == "tail" && words.size() == 4) {
        const auto fill = Number<std::uint8_t>(words[3]);
        if (!fill) {
            return Fail("tail takes one byte value");
        }
        return Ok(SetSetoutTail{*setout, *fill});
    }
    return Fail("usage: setout <n> name <text> | items [@j] id:count... | tail <byte>");
}

// Looks up both names in tables and then checks that they go together. A new target or damage
// needs its row here, with the `region` flag that decides which pairs are allowed.
Parsed ParseBreak(const std::vector<std::string_view>& words) {
    struct TargetName {
        std::string_view name;
        Target target;
        bool region;
    };
    static constexpr TargetName kTargets[] = {
        {"save-anchor", Target::SaveAnchor, false},
        {"player-anchor", Target::PlayerAnchor, false},
        {"savedata-link", Target::SaveDataLink, false},
        {"player-link", Target::PlayerLink, false},
        {"stage-link", Target::StageLink, false},
        {"savedata", Target::SaveData, true},
        {"player", Target::Player, true},
        {"storage", Target::StoragePage, true},
    };
    struct DamageName {
        std::string_view name;
        Damage damage;
        bool region;
    };
    static constexpr DamageName kDamages[] = {
        {"null", Damage::Null, false},        {"repair", Damage::Repair, false},
        {"free", Damage::Free, true},         {"decommit", Damage::Decommit, true},
        {"noaccess", Damage::NoAccess, true}, {"guard", Damage::Guard, true},
        {"readonly", Damage::ReadOnly, true}, {"readwrite", Damage::ReadWrite, true},
    };
    if (words.size() != 3) {
        return Fail("usage: break <target> <damage>");
    }
    for (const auto& target : kTargets) {
        if (target.name != words[1]) {
            continue;
        }
        for (const auto& damage : kDamages) {
            if (damage.name == words[2]) {
                // Links take only link damages and regions only region damages: "break savedata
                // null" pairs a region with a link damage and is refused.
                if (damage.region != target.region) {
                    return Fail(target.region ? "a region is freed, decommitted or re-protected"
                                              : "a link is nulled or repaired");
                }
                // The storage page is a region but takes just two of the region damages, so "break
                // storage free" passes the check above and is stopped here.
                if (target.target == Target::StoragePage && damage.damage != Damage::NoAccess &&
                    damage.damage != Damage::ReadWrite) {
                    return Fail("the storage page is made noaccess or readwrite");
                }
                return Ok(Break{target.target, damage.damage});
            }
        }
        // The target was found, so the search ends here; going on would blame the target for a
        // wrong damage name.
        return Fail("unknown damage " + std::string(words[2]));
    }
    return Fail("unknown target " + std::string(words[1]));
}

}  // namespace

// Each verb is matched together with its word count. Verbs without a usage line of their own fall
// through to the last return when the count is wrong, so "ping now" is reported as an unknown
// command. Matching is case-sensitive.
Parsed ParseCommand(std::string_view line) {
    // Must come before the split: "\r" is no separator for Words, so "quit\r" would not match
    // "quit", and a setout name would end with it.
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    const std::vector<std::string_view> words = Words(line);
    if (words.empty()) {
        return Fail("empty command");
    }
    const std::string_view verb = words[0];
    const std::size_t count = words.size();
    if (verb == "ping" && count == 1) {
        return Ok(Ping{});
    }
    if (verb == "state" && count == 1) {
        return Ok(State{});
    }
    if (verb == "stats" && (count == 1 || (count == 2 && words[1] == "cpu"))) {
        // The condition above lets a second word through only if it is "cpu", so the count alone
        // decides the flag.
        return Ok(Stats{count == 2});
    }
    if (verb == "quit" && count == 1) {
        return Ok(Quit{});
    }
    if (verb == "slot" && count == 2) {
        // "none" has to stay apart from slot 0, so it becomes an empty optional.
        if (words[1] == "none") {
            return Ok(SetSlot{std::nullopt});
        }
        const auto slot = Number<std::uint32_t>(words[1]);
        if (!slot || *slot > 2) {
            return Fail("slot is none, 0, 1 or 2");
        }
        return Ok(SetSlot{*slot});
    }
    if (verb == "player" && count == 2 && (words[1] == "present" || words[1] == "absent")) {
        return Ok(SetPlayer{words[1] == "present"});
    }
    if (verb == "stage" && count == 2) {
        const auto stage = Number<std::uint32_t>(words[1]);
        if (!stage) {
            return Fail("stage takes an unsigned 32-bit number");
        }
        return Ok(SetStage{*stage});
    }
    if (verb == "position" && count == 4) {
        SetPosition position;
        // The first bad number ends the parse, so a position with only some of its numbers read is
        // not returned.
        for (std::size_t i = 0; i < 3; ++i) {
            const auto value = Float(words[i + 1]);
            if (!value) {
                return Fail("position takes three numbers");
            }
            position.xyz[i] = *value;
        }
        return Ok(position);
    }
    if (verb == "setout") {
        return ParseSetout(line, words);
    }
    if (verb == "carried" || verb == "storage") {
        std::string error;
        // Both verbs share the list syntax and differ in capacity and command type. The verb alone
        // is valid and asks for an empty list.
        auto list =
            ParseItems(words, 1, verb == "carried" ? kCarriedEntries : kStorageEntries, error);
        if (!list) {
            return Fail(error);
        }
        if (verb == "carried") {
            return Ok(SetCarried{std::move(*list)});
        }
        return Ok(SetStorage{std::move(*list)});
    }
    if (verb == "read" && count >= 2) {
        if (words[1] == "setout" && count == 3) {
            const auto setout = Number<std::uint32_t>(words[2]);
            if (!setout || *setout >= kSetouts) {
                return Fail("setout number must be 0 to 79");
            }
            return Ok(Read{ReadWhat::Setout, *setout});
        }
        if (words[1] == "record" && count == 3) {
            const auto slot = Number<std::uint32_t>(words[2]);
            if (!slot || *slot >= pantrix::host_map::kSlotCount) {
                return Fail("slot is 0, 1 or 2");
            }
            // The slot travels in the `setout` field; `what` tells which of the two the number is.
            return Ok(Read{ReadWhat::Record, *slot});
        }
        if (count == 2) {
            if (words[1] == "carried")
                return Ok(Read{ReadWhat::Carried, 0});
            if (words[1] == "storage")
                return Ok(Read{ReadWhat::Storage, 0});
            if (words[1] == "tail")
                return Ok(Read{ReadWhat::Tail, 0});
            if (words[1] == "counters")
                return Ok(Read{ReadWhat::Counters, 0});
        }
        return Fail("usage: read carried|storage|tail|counters|setout <n>|record <slot>");
    }
    // The fourth word must be "watch", so "key tap 35 look" ends up as an unknown command.
    if (verb == "key" && (count == 3 || ((count == 4 || count == 5) && words[3] == "watch"))) {
        KeyAction action;
        if (words[1] == "tap") {
            action = KeyAction::Tap;
        } else if (words[1] == "down") {
            action = KeyAction::Down;
        } else if (words[1] == "up") {
            action = KeyAction::Up;
        } else {
            return Fail("usage: key tap|down|up <virtual-key> [watch [ms]]");
        }
        const auto key = Number<std::uint16_t>(words[2]);
        if (!key || *key == 0 || *key > 0xFE) {
            return Fail("a virtual-key code is 1 to 254");
        }
        Key command{action, *key, std::nullopt};
        // Four or more words mean a watch was asked for: 2000 ms unless a fifth word gives the
        // time.
        if (count >= 4) {
            command.watchTimeoutMs = 2000;
            if (count == 5) {
                command.watchTimeoutMs = Number<std::uint32_t>(words[4]);
                // A word that is no number leaves the optional empty, which would read as "no
                // watch", so it has to be refused here together with too long a time.
                if (!command.watchTimeoutMs || *command.watchTimeoutMs > 60000) {
                    return Fail("a watch lasts at most 60000 ms");
                }
            }
        }
        return Ok(command);
    }
    if (verb == "pad") {
        const char* usage =
            "usage: pad <0-3> off|queue|<buttons> [<left trigger> <right trigger>], "
            "or pad reads";
        // Tested before the index, since "reads" is no number and would be refused as one.
        if (count == 2 && words[1] == "reads") {
            return Ok(PadReads{});
        }
        // With fewer than three words the index stays empty and the line is refused, so words[2]
        // exists below. The triggers come as a pair: three words or five.
        const auto index = count >= 3 ? Number<std::uint32_t>(words[1]) : std::nullopt;
        if (!index || *index > 3 || (count != 3 && count != 5)) {
            return Fail(usage);
        }
        if (words[2] == "off") {
            return count == 3 ? Ok(SetPad{*index, false, 0, 0, 0}) : Fail(usage);
        }
        if (words[2] == "queue") {
            return count == 3 ? Ok(PadQueue{*index}) : Fail(usage);
        }
        const auto buttons = Number<std::uint16_t>(words[2]);
        // Leaving the triggers out gives a present zero, not an empty optional, so the check below
        // fails only on words that don't parse.
        const auto left = count == 5 ? Number<std::uint8_t>(words[3]) : std::uint8_t{0};
        const auto right = count == 5 ? Number<std::uint8_t>(words[4]) : std::uint8_t{0};
        if (!buttons || !left || !right) {
            return Fail(usage);
        }
        // "pad 0 0" is a connected pad with nothing pressed, unlike "pad 0 off".
        return Ok(SetPad{*index, true, *buttons, *left, *right});
    }
    if (verb == "break") {
        return ParseBreak(words);
    }
    if (verb == "flip" && count == 2 && words[1] == "stop") {
        // An empty optional means stop and 0 means no wait, so the two must not be merged.
        return Ok(Flip{std::nullopt});
    }
    if (verb == "flip" && count == 3 && words[1] == "savedata") {
        const auto waitMs = Number<std::uint32_t>(words[2]);
        if (!waitMs || *waitMs > kMaxFlipWaitMs) {
            return Fail("flip savedata waits 0 to 1000 ms between changes");
        }
        return Ok(Flip{*waitMs});
    }
    // Has to stay behind the two valid forms, as it catches whatever else starts with "flip". The
    // same order holds for game-writes and foreground below.
    if (verb == "flip") {
        return Fail("usage: flip savedata <ms> | flip stop");
    }
    if (verb == "game-writes" && count == 2) {
        if (words[1] == "stop") {
            return Ok(GameWrites{std::nullopt});
        }
        const auto everyMs = Number<std::uint32_t>(words[1]);
        if (!everyMs || *everyMs > kMaxGameWritesMs) {
            return Fail("game-writes makes a change every 0 to 1000 ms");
        }
        return Ok(GameWrites{*everyMs});
    }
    if (verb == "game-writes") {
        return Fail("usage: game-writes <ms> | game-writes stop");
    }
    if (verb == "codepage" && count == 1) {
        return Ok(CodePage{});
    }
    if (verb == "foreground" && count == 1) {
        return Ok(Foreground{});
    }
    if (verb == "foreground" && count == 2 && (words[1] == "game" || words[1] == "other")) {
        return Ok(Foreground{words[1] == "game" ? FrontWindow::Game : FrontWindow::Other});
    }
    if (verb == "foreground") {
        return Fail("usage: foreground [game|other]");
    }
    return Fail("unknown command: " + std::string(line));
}

}  // namespace hostsim
