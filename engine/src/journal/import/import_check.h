#pragma once
// The check of a plan over every row of the file: each row becomes the entry it will create, or
// is skipped with its problems; nothing is half made. The same pass gives the commit its entries.
#include <nlohmann/json.hpp>
#include <vector>

#include "journal/import/import_plan.h"
#include "journal/journal_entry_input.h"
#include "journal/journal_model.h"

namespace tavro::journal::import {

struct RowProblem {
    std::int64_t row = 0;
    std::optional<std::string> fieldId{};
    std::optional<int> column{};
    std::string message;
};

struct NewValue {
    std::string categoryId, valueId, label, color;
    int rows = 0;
};

struct CheckedRow {
    std::int64_t row = 0;
    bool ready = false;
    EntryInput input;
    std::vector<std::string> newValueFields;
    std::vector<RowProblem> problems;
};

struct CheckResult {
    std::int64_t rows = 0, ready = 0, skipped = 0, problemCount = 0;
    std::vector<CheckedRow> entries;   // every row, or the first ones only (`keepAll` false)
    std::vector<RowProblem> problems;  // the first ones
    std::vector<NewValue> newValues;
    std::string timeZone;
};

// Throws http::HttpError 422 with issues by path when the plan does not fit the file or the
// template (unknown template, field or column). `shape` gains the new category values, so that
// the entries' inputs check against it.
CheckResult checkPlan(const TableView& table, const ImportPlan& plan, JournalShape& shape,
                      bool keepAll, std::size_t keepFirst = 10, std::size_t listProblems = 200);

nlohmann::json checkJson(const CheckResult& r, const JournalShape& shape);
nlohmann::json problemJson(const RowProblem& p);
nlohmann::json newValueJson(const NewValue& v);

}  // namespace tavro::journal::import
