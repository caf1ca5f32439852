// What the page shows, read off the plug-in's reports: the setouts of the save, the previews, the
// current setout and the last reports. Every report text the page depends on is read here.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/console_options.h"

namespace pantrix::tool {

struct ListedSetout {
    std::int64_t number = 0;
    std::string name;
    std::int64_t entries = 0;
    std::int64_t items = 0;

    bool operator==(const ListedSetout&) const = default;
};

struct PreviewItem {
    std::string id;
    std::string now;
    std::string after;
    std::string storage;  // "40 -> 37", empty when storage is not touched
    std::string note;     // "6 short", "2 dropped" or empty

    bool operator==(const PreviewItem&) const = default;
};

struct Preview {
    std::int64_t setout = 0;
    std::string name;
    std::vector<PreviewItem> items;
    std::string verdict;  // the closing line's verdicts; empty until it came

    bool operator==(const Preview&) const = default;
};

struct ShownReport {
    std::uint64_t seq = 0;
    std::string time;
    std::string text;
};

inline constexpr std::size_t kShownReports = 50;

class PageState {
  public:
    void OnLink(LinkState link);
    /// Each whole report of the plug-in, in order, with the time it came; not `listed` in
    /// Reports() when it only answers a refresh the page repeats by itself.
    void OnReport(std::string_view text, const std::string& time, bool listed = true);

    LinkState Link() const { return link_; }
    std::optional<std::int64_t> Current() const { return current_; }
    /// The last complete list; nothing before the first.
    const std::optional<std::vector<ListedSetout>>& Setouts() const { return setouts_; }
    const std::map<std::int64_t, Preview>& Previews() const { return previews_; }
    const std::deque<ShownReport>& Reports() const { return reports_; }
    /// Counts what may have changed a preview: refills and undos that landed (an arrival's too),
    /// setouts saved or renamed, the files read again, another save loaded, a new connection of
    /// the plug-in. The page reads its preview again when it changes.
    std::uint64_t Landed() const { return landed_; }
    /// Counts what may have changed the list: the files read again (they may name another
    /// current setout), a setout saved or renamed, another save loaded, a new connection of the
    /// plug-in. The page asks for the list again when it changes.
    std::uint64_t ListEpoch() const { return listEpoch_; }
    /// What became of the page's action `action`: sent to the plug-in, or never to be.
    void OnSettled(std::uint64_t action, bool sent);
    std::uint64_t LastSeq() const { return seq_; }

    /// The page's view, with the reports after `afterSeq`.
    nlohmann::json ToJson(std::uint64_t afterSeq) const;

  private:
    void ReadLook(std::string_view message);
    void ForgetTheSave();

    LinkState link_ = LinkState::NoPlugin;
    std::optional<std::int64_t> current_;
    std::optional<std::vector<ListedSetout>> setouts_;
    std::vector<ListedSetout> listing_;  // lines of a list whose closing line has not come
    std::optional<std::string> listError_;
    std::optional<std::string> place_;  // the last answer about camps or where the player is
    std::map<std::int64_t, Preview> previews_;
    std::optional<Preview> previewing_;  // a preview whose closing line has not come
    std::deque<ShownReport> reports_;
    std::uint64_t seq_ = 0;
    std::uint64_t landed_ = 0;
    std::uint64_t listEpoch_ = 0;
    std::deque<std::pair<std::uint64_t, bool>> settled_;  // the last actions' outcomes
};

}  // namespace pantrix::tool
