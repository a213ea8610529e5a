/*
 * Builds archives in memory so that tests need no files on disk. makeXlsx wraps the caller's XML
 * fragments in the parts of a minimal workbook and hands them to makeZip, which writes the members
 * through libzip into a growing buffer and returns its bytes as a string. No state is kept between
 * calls.
 */
#pragma once
// Builds small ZIP archives in memory for the import tests.
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tavro::journal::import::test {

inline std::string makeZip(const std::vector<std::pair<std::string, std::string>>& members) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
    // zip_close gives up the archive's reference to the source. This extra one keeps the buffer
    // alive to be read back, and zip_source_free drops it at the end.
    zip_source_keep(out);
    zip_t* archive = zip_open_from_source(out, ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("zip");
    for (const auto& [name, data] : members) {
        // malloc and not new, because the last argument of zip_source_buffer makes libzip release
        // the copy with free. An empty member still asks for one byte, since malloc(0) may return
        // null.
        auto* copy = static_cast<char*>(std::malloc(data.size() ? data.size() : 1));
        std::memcpy(copy, data.data(), data.size());
        zip_source_t* src = zip_source_buffer(archive, copy, data.size(), 1);
        zip_file_add(archive, name.c_str(), src, ZIP_FL_OVERWRITE);
    }
    zip_close(archive);
    // The finished archive is in the source only after zip_close has written it, so reading starts
    // here. The seek to the end gives the length.
    zip_source_open(out);
    zip_source_seek(out, 0, SEEK_END);
    const auto size = zip_source_tell(out);
    zip_source_seek(out, 0, SEEK_SET);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    zip_source_read(out, bytes.data(), size);
    zip_source_close(out);
    zip_source_free(out);
    return bytes;
}

// A workbook of one sheet: `cells` is the sheetData XML; shared strings and styles as given.
inline std::string makeXlsx(const std::string& sheetData, const std::vector<std::string>& shared,
                            const std::string& numFmts = "",
                            const std::string& cellXfs = "<xf numFmtId=\"0\"/>",
                            const std::string& workbookPr = "") {
    std::string sst =
        "<?xml version=\"1.0\"?><sst "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    // Strings go in unescaped and in order: a cell names one by its index from 0, so the second
    // string given is number 1.
    for (const auto& s : shared) sst += "<si><t>" + s + "</t></si>";
    sst += "</sst>";
    return makeZip({
        {"[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>"},
        {"xl/workbook.xml",
         "<?xml version=\"1.0\"?><workbook "
         "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" +
             workbookPr +
             "<sheets><sheet name=\"Trades\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\"?><Relationships><Relationship Id=\"rId1\" "
         "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/sharedStrings.xml", sst},
        {"xl/styles.xml", "<?xml version=\"1.0\"?><styleSheet><numFmts>" + numFmts +
                              "</numFmts><cellXfs>" + cellXfs + "</cellXfs></styleSheet>"},
        {"xl/worksheets/sheet1.xml",
         "<?xml version=\"1.0\"?><worksheet><sheetData>" + sheetData + "</sheetData></worksheet>"},
    });
}

}  // namespace tavro::journal::import::test
