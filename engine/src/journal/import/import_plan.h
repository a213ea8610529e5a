#pragma once
// The plan of an import, as the client sends it and the service keeps it: the template, the
// sheet and its header row, which column feeds which field and how dates and numbers are read.
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "http/error.h"
#include "journal/import/import_table.h"

namespace tavro::journal::import {

struct ColumnChoice {
    int column = 0;
    std::optional<std::string> dateOrder{}, decimal{};
};

struct ImportPlan {
    std::string templateId;
    int sheet = 0;
    int headerRow = 1;  // 1-based; 0: no header
    std::map<std::string, ColumnChoice> mapping;
    std::optional<int> eventColumn, tagsColumn;
    std::string dateOrder = "auto", decimal = "auto";
    std::string timeZone = "UTC";
};

// Adds issues by path for every key that does not fit.
ImportPlan readPlan(const nlohmann::json& body, std::vector<http::Issue>& issues);
nlohmann::json planJson(const ImportPlan& plan);

// A sheet seen through its header row: column headers and the data rows with their numbers.
struct TableView {
    std::vector<std::string> headers;  // "Colonne n" where the file has none
    std::vector<const std::vector<std::string>*> rows;
    std::vector<std::int64_t> rowNumbers;  // 1-based rows of the file
    bool decimalComma = false;             // the sheet's hint, when numbers do not tell
    bool typedNumbers = false;             // plain numbers are the workbook's own
    const std::string& cell(std::size_t row, int column) const;
};
TableView viewOf(const Sheet& sheet, int headerRow);
// The header row the code sees: the first of the ten first rows made of words only, else 0.
int detectHeaderRow(const Sheet& sheet);
std::string columnLetter(int index);

}  // namespace tavro::journal::import
