/*
 * Reads and writes the course tables: roles, reading progress, quiz attempts and publications.
 * Each function makes one store.read or store.write call and runs its prepared statements inside
 * the callback. Writes are mostly upserts on the table's primary key, and their conflict clauses
 * hold the merge rules: which values only go up and which are replaced. Callers check the values
 * first; the table constraints are the last barrier.
 */
#include "learning/course_store.h"

#include <nlohmann/json.hpp>

namespace tavro::learning {

// A user without a row gets the default role, neither author nor preview.
CourseRole readRole(store::Store& store, const std::string& userId) {
    return store.read([&](SQLite::Database& db) {
        SQLite::Statement q(db,
                            "SELECT author, author_preview FROM course_roles WHERE user_id = ?");
        q.bind(1, userId);
        CourseRole role;
        if (q.executeStep()) {
            role.author = q.getColumn(0).getInt() == 1;
            role.authorPreview = q.getColumn(1).getInt() == 1;
        }
        return role;
    });
}

// Taking the role back also clears the preview: (author 1, preview 1) becomes (0, 0), and giving
// the role again yields (1, 0). Giving it to someone who already has it leaves the preview as it
// was.
void setAuthor(store::Store& store, const std::string& userId, bool author) {
    store.write([&](SQLite::Database& db) {
        SQLite::Statement q(db,
                            "INSERT INTO course_roles(user_id, author) VALUES (?, ?) "
                            "ON CONFLICT(user_id) DO UPDATE SET author = excluded.author, "
                            "author_preview = CASE WHEN excluded.author = 1 THEN author_preview "
                            "ELSE 0 END");
        q.bind(1, userId);
        q.bind(2, author ? 1 : 0);
        q.exec();
    });
}

bool setAuthorPreview(store::Store& store, const std::string& userId, bool on) {
    return store.write([&](SQLite::Database& db) {
        // The author test sits in the UPDATE itself, so no separate read can go stale. SQLite
        // counts matched rows even when the value doesn't change, so setting the same value twice
        // still answers true.
        SQLite::Statement q(
            db, "UPDATE course_roles SET author_preview = ? WHERE user_id = ? AND author = 1");
        q.bind(1, on ? 1 : 0);
        q.bind(2, userId);
        return q.exec() == 1;
    });
}

// Merges two tables into one entry per lesson. The map's operator[] creates the entry on first
// use, so a lesson known only by its quiz appears with position 0 and not completed unless a
// progress row says otherwise.
ReaderProgress readProgress(store::Store& store, const std::string& userId) {
    return store.read([&](SQLite::Database& db) {
        ReaderProgress out;
        SQLite::Statement p(db,
                            "SELECT lesson_id, completed, position FROM course_progress "
                            "WHERE user_id = ?");
        p.bind(1, userId);
        while (p.executeStep()) {
            auto& l = out.lessons[p.getColumn(0).getString()];
            l.completed = p.getColumn(1).getInt() == 1;
            l.position = p.getColumn(2).getDouble();
        }
        // Rows created by a passed quiz have a null `read_at` and are left out. On equal times the
        // higher rowid wins, that is, the row inserted later; an upsert on an existing row keeps
        // its rowid.
        SQLite::Statement last(db,
                               "SELECT lesson_id FROM course_progress WHERE user_id = ? AND "
                               "read_at IS NOT NULL ORDER BY read_at DESC, rowid DESC LIMIT 1");
        last.bind(1, userId);
        if (last.executeStep()) out.lastLesson = last.getColumn(0).getString();
        SQLite::Statement q(db,
                            "SELECT lesson_id, best, total, passed, answers FROM course_quiz "
                            "WHERE user_id = ?");
        q.bind(1, userId);
        while (q.executeStep()) {
            QuizRecord r;
            r.best = q.getColumn(1).getInt();
            r.total = q.getColumn(2).getInt();
            r.passed = q.getColumn(3).getInt() == 1;
            // Parsing with exceptions off gives a discarded value on bad text, which is not an
            // object. The answers are then left empty while best, total and passed are still
            // returned.
            const auto answers = nlohmann::json::parse(q.getColumn(4).getString(), nullptr, false);
            if (answers.is_object())
                for (const auto& [id, index] : answers.items())
                    if (index.is_number_integer()) r.answers[id] = index.get<int>();
            out.lessons[q.getColumn(0).getString()].quiz = std::move(r);
        }
        return out;
    });
}

// `completed` only goes up: saving finished = false on a completed lesson keeps it completed.
// Position and time are overwritten, even by a smaller position. A position outside 0 to 1 breaks
// the table's CHECK and makes exec throw, so the caller must clamp it.
void saveProgress(store::Store& store, const std::string& userId, const std::string& lesson,
                  double position, bool finished, std::int64_t nowMs) {
    store.write([&](SQLite::Database& db) {
        SQLite::Statement q(db,
                            "INSERT INTO course_progress(user_id, lesson_id, completed, position, "
                            "read_at) VALUES (?, ?, ?, ?, ?) ON CONFLICT(user_id, lesson_id) DO "
                            "UPDATE SET completed = MAX(completed, excluded.completed), "
                            "position = excluded.position, read_at = excluded.read_at");
        q.bind(1, userId);
        q.bind(2, lesson);
        q.bind(3, finished ? 1 : 0);
        q.bind(4, position);
        q.bind(5, static_cast<std::int64_t>(nowMs));
        q.exec();
    });
}

void saveAttempt(store::Store& store, const std::string& userId, const std::string& lesson,
                 int score, int total, bool passed, const std::map<std::string, int>& answers) {
    store.write([&](SQLite::Database& db) {
        // After a passed attempt at 4 of 5, a failed one at 2 of 5 leaves best 4 and passed 1, but
        // stores the second attempt's answers.
        SQLite::Statement q(db,
                            "INSERT INTO course_quiz(user_id, lesson_id, best, total, passed, "
                            "answers) VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT(user_id, lesson_id) DO "
                            "UPDATE SET best = MAX(best, excluded.best), total = excluded.total, "
                            "passed = MAX(passed, excluded.passed), answers = excluded.answers");
        q.bind(1, userId);
        q.bind(2, lesson);
        q.bind(3, score);
        q.bind(4, total);
        q.bind(5, passed ? 1 : 0);
        q.bind(6, nlohmann::json(answers).dump());
        q.exec();
        // A failed attempt leaves the progress untouched. A pass sets only `completed`: an
        // existing row keeps its position and `read_at`, and a new one gets position 0 and a null
        // `read_at`, so passing a quiz doesn't change the last lesson read.
        if (!passed) return;
        SQLite::Statement done(db,
                               "INSERT INTO course_progress(user_id, lesson_id, completed) VALUES "
                               "(?, ?, 1) ON CONFLICT(user_id, lesson_id) DO UPDATE SET "
                               "completed = 1");
        done.bind(1, userId);
        done.bind(2, lesson);
        done.exec();
    });
}

std::map<std::string, Publication> readPublications(store::Store& store) {
    return store.read([&](SQLite::Database& db) {
        std::map<std::string, Publication> out;
        SQLite::Statement q(db, "SELECT lesson_id, sha256, signer_name FROM course_publications");
        while (q.executeStep()) {
            Publication p;
            // A null digest stays an empty optional inside a present entry. That differs from
            // having no entry, where the shipped validation applies.
            if (!q.getColumn(1).isNull()) p.sha256 = q.getColumn(1).getString();
            p.signerName = q.getColumn(2).getString();
            out[q.getColumn(0).getString()] = std::move(p);
        }
        return out;
    });
}

// One row per lesson, fully replaced each time, so no earlier signer is kept. Withdrawing writes a
// null digest and does not delete the row: without the row, the validation shipped with the file
// would count again.
void publish(store::Store& store, const std::string& lesson,
             const std::optional<std::string>& sha256, const std::optional<std::string>& signerUser,
             const std::string& signerName, std::int64_t nowMs) {
    store.write([&](SQLite::Database& db) {
        SQLite::Statement q(db,
                            "INSERT INTO course_publications(lesson_id, sha256, signer_user, "
                            "signer_name, at_ms) VALUES (?, ?, ?, ?, ?) ON CONFLICT(lesson_id) DO "
                            "UPDATE SET sha256 = excluded.sha256, signer_user = "
                            "excluded.signer_user, signer_name = excluded.signer_name, at_ms = "
                            "excluded.at_ms");
        q.bind(1, lesson);
        if (sha256)
            q.bind(2, *sha256);
        else
            q.bind(2);
        if (signerUser)
            q.bind(3, *signerUser);
        else
            q.bind(3);
        q.bind(4, signerName);
        q.bind(5, static_cast<std::int64_t>(nowMs));
        q.exec();
    });
}

void eraseUserCourse(store::Store& store, const std::string& userId) {
    store.write([&](SQLite::Database& db) {
        // Each statement takes the user id as its single parameter, which lets one loop bind them
        // all. Publications are kept with `signer_user` cleared, so erasing an account doesn't
        // turn its validated lessons back into drafts.
        for (const char* sql : {"DELETE FROM course_roles WHERE user_id = ?",
                                "DELETE FROM course_progress WHERE user_id = ?",
                                "DELETE FROM course_quiz WHERE user_id = ?",
                                "UPDATE course_publications SET signer_user = NULL "
                                "WHERE signer_user = ?"}) {
            SQLite::Statement q(db, sql);
            q.bind(1, userId);
            q.exec();
        }
    });
}

}  // namespace tavro::learning
