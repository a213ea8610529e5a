/*
 * Opens a ZIP held in memory through libzip and gives out its members by name, counting bytes as
 * they are inflated. An instance comes from open, keeps its own copy of the bytes and closes the
 * archive when destroyed. The total counted by read carries over from one call to the next.
 */
#include "journal/import/zip_archive.h"

#include <zip.h>

#include "http/error.h"

namespace tavro::journal::import {

std::unique_ptr<ZipArchive> ZipArchive::open(std::string_view bytes, std::int64_t maxMemberBytes,
                                             std::int64_t maxTotalBytes) {
    if (bytes.size() < 4 || bytes.substr(0, 4) != std::string_view("PK\x03\x04", 4)) return nullptr;
    std::unique_ptr<ZipArchive> a(new ZipArchive());
    // libzip reads from this copy without owning it, so bytes_ must not change while zip_ is open.
    a->bytes_ = std::string(bytes);
    a->maxMember_ = maxMemberBytes;
    a->maxTotal_ = maxTotalBytes;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_buffer_create(a->bytes_.data(), a->bytes_.size(), 0, &error);
    if (!src) return nullptr;
    a->zip_ = zip_open_from_source(src, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!a->zip_) {
        // A successful open hands the source to the archive; after a failure it is still ours to
        // free.
        zip_source_free(src);
        return nullptr;
    }
    return a;
}

ZipArchive::~ZipArchive() {
    // Closes without writing anything. bytes_ is destroyed after this body, so the buffer is still
    // there.
    if (zip_) zip_discard(zip_);
}

std::vector<std::string> ZipArchive::names() const {
    std::vector<std::string> out;
    const auto n = zip_get_num_entries(zip_, 0);
    for (zip_int64_t i = 0; i < n; ++i)
        if (const char* name = zip_get_name(zip_, i, 0)) out.emplace_back(name);
    return out;
}

bool ZipArchive::has(const std::string& name) const {
    return zip_name_locate(zip_, name.c_str(), 0) >= 0;
}

std::optional<std::string> ZipArchive::read(const std::string& name) {
    const auto index = zip_name_locate(zip_, name.c_str(), 0);
    if (index < 0) return std::nullopt;
    zip_file_t* f = zip_fopen_index(zip_, index, 0);
    if (!f) throw http::HttpError(422, "Ce fichier est une archive abîmée : il ne se lit pas.");
    std::string out;
    char buffer[64 * 1024];
    // Read by chunks and count what comes out: the sizes in the archive's headers are the
    // archive's own claims.
    for (;;) {
        const auto got = zip_fread(f, buffer, sizeof buffer);
        if (got < 0) {
            zip_fclose(f);
            throw http::HttpError(422, "Ce fichier est une archive abîmée : il ne se lit pas.");
        }
        if (got == 0) break;
        // Not reset between calls: a member read twice counts twice. The caps are tested before
        // the append, so out does not grow past maxMember_.
        total_ += got;
        if (static_cast<std::int64_t>(out.size()) + got > maxMember_ || total_ > maxTotal_) {
            zip_fclose(f);
            throw http::HttpError(422,
                                  "Ce fichier se décompresse en beaucoup plus qu'il ne pèse : "
                                  "il n'est pas lu, par prudence.");
        }
        out.append(buffer, static_cast<std::size_t>(got));
    }
    zip_fclose(f);
    return out;
}

}  // namespace tavro::journal::import
