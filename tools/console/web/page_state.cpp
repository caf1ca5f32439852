/*
 * Follows the plug-in's reports and builds from them the JSON that the page displays. OnReport
 * stores a listed text and passes every text to ReadLook, which uses the kind from ReadReport to
 * update the current setout, the list, the previews and two counters. Lists and previews arrive
 * over several reports, so they are gathered in listing_ and previewing_ and published when their
 * closing line comes; the reports therefore have to be handed over in order. ToJson reads the
 * result without changing it.
 */
#include "web/page_state.h"

#include <charconv>
#include <utility>

#include "base/escape.h"
#include "base/report_reader.h"
#include "console/report_texts.h"

namespace pantrix::tool {

namespace {

using report_text::kTag;

// The page reads a report's message after the tag.
constexpr std::string_view Untagged(std::string_view text) {
    // Does not check that the tag is really in front. A text shorter than the tag would make
    // substr throw, which stops the build in the constexpr use below.
    return text.substr(kTag.size());
}

constexpr std::string_view kPreview = Untagged(report_text::kPreviewOf);

// Reads a number at the front of `text` and drops it; nothing when there is none.
std::optional<std::int64_t> TakeNumber(std::string_view& text) {
    std::int64_t value = 0;
    // from_chars accepts a leading minus but no plus sign or blank, and a number too large for 64
    // bits is an error. On failure nothing is dropped from `text`.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) {
        return std::nullopt;
    }
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}

// Leaves `text` untouched when the prefix is not there, so calls can be chained with && or tried
// one after the other in else-if branches.
bool TakePrefix(std::string_view& text, std::string_view prefix) {
    if (!text.starts_with(prefix)) {
        return false;
    }
    text.remove_prefix(prefix.size());
    return true;
}

// "3 entries" or "1 entry": the number, when the word fits it.
std::optional<std::int64_t> TakeCount(std::string_view& text, std::string_view one,
                                      std::string_view many) {
    const auto n = TakeNumber(text);
    // After a failure the number may already be gone from `text`, so the caller has to give up on
    // the line.
    if (!n || !TakePrefix(text, " ") || !TakePrefix(text, *n == 1 ? one : many)) {
        return std::nullopt;
    }
    return n;
}

// "Set5 [Hunting kit] 12 entries, 143 items (current)"
std::optional<ListedSetout> ListLine(std::string_view text, bool& current) {
    ListedSetout setout;
    const auto number = TakePrefix(text, "Set") ? TakeNumber(text) : std::nullopt;
    // The last "] " ends the name, so a name may contain "] " itself. `close` is measured before "
    // [" is dropped, hence the 2 taken off below: in the example it is 13, the name is the next 11
    // characters, and dropping 13 leaves "12 entries, ...".
    const std::size_t close = text.rfind("] ");
    if (!number || !TakePrefix(text, " [") || close == std::string_view::npos || close < 2) {
        return std::nullopt;
    }
    setout.number = *number;
    setout.name = std::string(text.substr(0, close - 2));
    text.remove_prefix(close - 2 + 2);
    const auto entries = TakeCount(text, "entry", "entries");
    const auto items =
        entries && TakePrefix(text, ", ") ? TakeCount(text, "item", "items") : std::nullopt;
    if (!items) {
        return std::nullopt;
    }
    // Anything else after the counts rejects the line: "1 items" matches "item", leaves an "s"
    // here and fails.
    current = text == " (current)";
    if (!current && !text.empty()) {
        return std::nullopt;
    }
    setout.entries = *entries;
    setout.items = *items;
    return setout;
}

// "item 9 0 -> 10 (storage 4 -> 0: 6 short)"; the text as it is where it reads otherwise.
PreviewItem ParsePreviewItem(std::string_view text) {
    PreviewItem item;
    std::string_view rest = text;
    // Without its "item " the example starts "9 0 -> 10", so blank is 1, arrow is 3, id becomes
    // "9" and now becomes "0". An empty id or an empty amount counts as unreadable, and the whole
    // text then goes into id.
    const std::size_t blank = TakePrefix(rest, "item ") ? rest.find(' ') : std::string_view::npos;
    const std::size_t arrow =
        blank == std::string_view::npos ? blank : rest.find(" -> ", blank + 1);
    if (arrow == std::string_view::npos || blank == 0 || arrow == blank + 1) {
        item.id = std::string(text);
        return item;
    }
    item.id = std::string(rest.substr(0, blank));
    item.now = std::string(rest.substr(blank + 1, arrow - blank - 1));
    rest.remove_prefix(arrow + 4);
    const std::size_t storage = rest.find(" (storage ");
    item.after = std::string(rest.substr(0, storage));
    if (storage != std::string_view::npos && rest.ends_with(")")) {
        // Cuts off the 10 characters of " (storage " and the closing bracket. In the example
        // storage is 2 and rest has 28 characters, so 15 remain: "4 -> 0: 6 short".
        rest = rest.substr(storage + 10, rest.size() - storage - 11);
        // Without a ": " the search gives npos, so all of `rest` becomes the storage text and the
        // note stays empty.
        const std::size_t colon = rest.find(": ");
        item.storage = std::string(rest.substr(0, colon));
        if (colon != std::string_view::npos) {
            item.note = std::string(rest.substr(colon + 2));
        }
    }
    return item;
}

// Splits at ", item " and not at every comma, so another comma stays inside its item. Skipping
// just the two characters of ", " leaves "item " in front of the next piece, where
// ParsePreviewItem expects it.
void AddItems(Preview& preview, std::string_view text) {
    if (text == " no item changes") {
        return;
    }
    TakePrefix(text, " ");
    while (!text.empty()) {
        const std::size_t comma = text.find(", item ");
        preview.items.push_back(ParsePreviewItem(text.substr(0, comma)));
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 2);
    }
}

const char* LinkName(LinkState link) {
    switch (link) {
        case LinkState::NoPlugin:
            return "none";
        case LinkState::Loading:
            return "loading";
        case LinkState::Ready:
            return "ready";
    }
    return "none";
}

}  // namespace

// The half-read list and preview go too, so that a closing line from the new save cannot complete
// lines of the old one. seq_ keeps counting, so an `afterSeq` the page already holds stays valid.
void PageState::ForgetTheSave() {
    current_.reset();
    setouts_.reset();
    listing_.clear();
    listError_.reset();
    previews_.clear();
    previewing_.reset();
    // What the page asked for of the last save is out of date.
    ++landed_;
    ++listEpoch_;
}

// Acts on the change to Loading, not on every call, so a repeated Loading does not wipe what was
// read in between.
void PageState::OnLink(LinkState link) {
    if (link == LinkState::Loading && link_ != LinkState::Loading) {
        // A new connection may be another game or save: what was read of the last one is gone.
        ForgetTheSave();
    }
    link_ = link;
}

void PageState::OnSettled(std::uint64_t action, bool sent) {
    // Beyond kShownReports outcomes the oldest is dropped, and ToJson no longer mentions that
    // action.
    settled_.emplace_back(action, sent);
    if (settled_.size() > kShownReports) {
        settled_.pop_front();
    }
}

void PageState::OnReport(std::string_view text, const std::string& time, bool listed) {
    // An unlisted report gets no number and is not stored, but ReadLook below still reads it.
    // Numbers start at 1, so an `afterSeq` of 0 returns every report still held.
    if (listed) {
        reports_.push_back(ShownReport{++seq_, time, std::string(text)});
        if (reports_.size() > kShownReports) {
            reports_.pop_front();
        }
    }
    // A report alone does not end NoPlugin; OnLink has to announce the connection first.
    if (link_ != LinkState::NoPlugin) {
        link_ = LinkState::Ready;  // whatever it reports, it is past loading
    }
    ReadLook(text);
}

void PageState::ReadLook(std::string_view message) {
    const ReportReading reading = ReadReport(message);
    std::string_view text = message;
    TakePrefix(text, kTag);
    switch (reading.kind) {
        case ReportKind::Refilled:
            // A refill whose reading is not `whole` changes neither current_ nor landed_.
            if (reading.whole) {
                current_ = reading.number;
                ++landed_;
            }
            return;
        case ReportKind::Undone:
            ++landed_;
            return;
        // These may affect both the previews and the list, so both counters rise. The old list
        // stays on show until the next ListEnd replaces it.
        case ReportKind::Reloaded:
        case ReportKind::Saved:
        case ReportKind::Renamed:
        case ReportKind::Copied:
        case ReportKind::Restored:
            ++landed_;
            ++listEpoch_;
            return;
        case ReportKind::SaveLoaded:
            ForgetTheSave();
            return;
        case ReportKind::CampMarked:
        case ReportKind::CampListed:
        case ReportKind::CampForgotten:
        case ReportKind::Where:
            place_ = std::string(message);
            return;
        case ReportKind::Skipped:
            if (reading.run == report_text::kCamp || reading.run == report_text::kWhere) {
                place_ = std::string(message);
            }
            // The lines gathered so far are dropped, while setouts_ keeps the last complete list.
            // The error stays until a list completes or the save is forgotten.
            if (reading.run == report_text::kList && !reading.arrival) {
                listing_.clear();
                listError_ = std::string(text);
            }
            return;
        case ReportKind::ListEnd:
            // The exchange also empties listing_ for the next list. A list that ends without any
            // lines becomes an empty vector, which ToJson writes as [], unlike the null used
            // before the first list.
            setouts_ = std::exchange(listing_, {});
            listError_.reset();
            current_ = reading.number;
            return;
        case ReportKind::ListLine: {
            bool isCurrent = false;
            // A line that ListLine cannot read is left out; the others are still published.
            if (auto listed = ListLine(text, isCurrent)) {
                listing_.push_back(std::move(*listed));
            }
            return;
        }
        case ReportKind::PreviewLine:
        case ReportKind::PreviewEnd:
            break;
        default:
            return;
    }
    // The setout's number comes first, and what follows it tells the part: " [" starts a preview,
    // " continued:" adds items and kPreviewDone closes it.
    TakePrefix(text, kPreview);
    const auto setout = TakeNumber(text);
    if (!setout) {
        return;
    }
    // A start replaces any unfinished preview. The last "]:" ends the name, so the name may
    // contain "]:" itself.
    if (TakePrefix(text, " [")) {
        const std::size_t close = text.rfind("]:");
        if (close == std::string_view::npos) {
            return;
        }
        previewing_ = Preview{*setout, std::string(text.substr(0, close)), {}, {}};
        AddItems(*previewing_, text.substr(close + 2));
    } else if (!previewing_ || previewing_->setout != *setout) {
        return;  // the start of this preview was not seen
    } else if (TakePrefix(text, " continued:")) {
        AddItems(*previewing_, text);
    } else if (TakePrefix(text, report_text::kPreviewDone)) {
        previewing_->verdict = std::string(text);
        // Replaces an earlier preview of this setout as a whole. The reset after it is needed
        // because moving out of an optional leaves it engaged, and a later continuation would
        // still be added to it.
        previews_[*setout] = std::move(*previewing_);
        previewing_.reset();
    }
}

// `afterSeq` filters the reports alone; the rest of the state goes out whole each time. Values not
// known yet are written as null.
nlohmann::json PageState::ToJson(std::uint64_t afterSeq) const {
    nlohmann::json page;
    page["link"] = LinkName(link_);
    page["current"] = current_ ? nlohmann::json(*current_) : nlohmann::json();
    page["landed"] = landed_;
    page["listEpoch"] = listEpoch_;
    nlohmann::json actions = nlohmann::json::object();
    for (const auto& [action, sent] : settled_) {
        // JSON object keys are strings, hence to_string here and for the previews below.
        actions[std::to_string(action)] = sent ? "sent" : "not sent";
    }
    page["actions"] = std::move(actions);
    // Every text from the game as the terminal shows it: nothing in a name can hide or reorder
    // what the page shows.
    page["listError"] = listError_ ? nlohmann::json(EscapeText(*listError_)) : nlohmann::json();
    page["place"] = place_ ? nlohmann::json(EscapeText(*place_)) : nlohmann::json();
    if (setouts_) {
        nlohmann::json list = nlohmann::json::array();
        for (const ListedSetout& setout : *setouts_) {
            list.push_back({{"n", setout.number},
                            {"name", EscapeText(setout.name)},
                            {"entries", setout.entries},
                            {"items", setout.items}});
        }
        page["setouts"] = std::move(list);
    } else {
        page["setouts"] = nullptr;
    }
    nlohmann::json previews = nlohmann::json::object();
    for (const auto& [number, preview] : previews_) {
        nlohmann::json items = nlohmann::json::array();
        for (const PreviewItem& item : preview.items) {
            items.push_back({{"id", EscapeText(item.id)},
                             {"now", EscapeText(item.now)},
                             {"after", EscapeText(item.after)},
                             {"storage", EscapeText(item.storage)},
                             {"note", EscapeText(item.note)}});
        }
        previews[std::to_string(number)] = {{"name", EscapeText(preview.name)},
                                            {"items", std::move(items)},
                                            {"verdict", EscapeText(preview.verdict)}};
    }
    page["previews"] = std::move(previews);
    nlohmann::json reports = nlohmann::json::array();
    for (const ShownReport& report : reports_) {
        // If reports 11 to 60 are held, an `afterSeq` of 58 gives 59 and 60, and one of 5 gives
        // all 50.
        if (report.seq > afterSeq) {
            reports.push_back(
                {{"seq", report.seq}, {"time", report.time}, {"text", EscapeText(report.text)}});
        }
    }
    page["reports"] = std::move(reports);
    return page;
}

}  // namespace pantrix::tool
