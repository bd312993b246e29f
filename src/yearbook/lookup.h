#pragma once
// A code list read once into memory for the joins of one output: a lookup by code costs nothing,
// where a join in a query would compare every record with every code.

#include <string>
#include <vector>

#include "platform/table/code_index.h"
#include "platform/table/value.h"
#include "platform/table/workspace.h"

namespace yearbook {

class CodeLookup {
  public:
    // `columns` of `table` by its `key`; codes match as stored, trailing blanks aside.
    CodeLookup(const platform::table::Workspace& ws, const std::string& table,
               const std::string& key, const std::vector<std::string>& columns) {
        using platform::table::name;
        using platform::table::Sql;
        Sql sql = Sql("SELECT ") + name(key);
        for (const auto& c : columns) sql += Sql(", ") + name(c);
        for (const auto& row : ws.query(sql + Sql(" FROM ") + name(table))) {
            std::vector<std::string> values;
            for (std::size_t i = 1; i < row.size(); ++i)
                values.push_back(platform::table::is_null(row[i])
                                     ? std::string()
                                     : platform::table::as_text(row[i]));
            entries_.add(platform::table::as_text(row[0]), std::move(values));
        }
    }

    // The columns of the code's first entry; nullptr when the list lacks the code.
    const std::vector<std::string>* find(const std::string& code) const {
        const auto& found = entries_.find(code);
        return found.empty() ? nullptr : &found.front();
    }

  private:
    platform::table::CodeIndex<std::vector<std::string>> entries_;
};

}  // namespace yearbook
