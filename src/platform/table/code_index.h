#pragma once
// Entries of a list by their code, trailing blanks aside: what an inner join on rtrim(code)
// finds, without comparing every record with every code.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/table/text.h"

namespace platform::table {

template <class Entry>
class CodeIndex {
  public:
    // After the entries added before under the same code.
    void add(std::string_view code, Entry entry) {
        code = rtrim(code);
        auto at = entries_.find(code);
        if (at == entries_.end())
            at = entries_.emplace(std::string(code), std::vector<Entry>()).first;
        at->second.push_back(std::move(entry));
    }
    // In the order added; none when no entry has the code.
    const std::vector<Entry>& find(std::string_view code) const {
        static const std::vector<Entry> none;
        const auto at = entries_.find(rtrim(code));
        return at == entries_.end() ? none : at->second;
    }

  private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>()(s);
        }
    };
    std::unordered_map<std::string, std::vector<Entry>, Hash, std::equal_to<>> entries_;
};

}  // namespace platform::table
