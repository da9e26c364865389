// The name search: the text from the search field, a pause of a quarter
// second after the last keystroke, one walk over the whole tree in the
// background, and the largest matches published for the file list.
#include "model/state/AppState.h"
#include "model/state/FutureWatch.h"

#include <QTimer>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

namespace korvane {

namespace {

// Spaces and tabs only: a line break pasted at the end stays in the query.
QString trimHorizontal(const QString& text)
{
    auto horizontal = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype from = 0, to = text.size();
    while (from < to && horizontal(text.at(from)))
        ++from;
    while (to > from && horizontal(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

bool isAscii(std::string_view bytes)
{
    unsigned char any = 0;
    for (char c : bytes)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

// Lower-casing every name as a QString would allocate once per node; most
// names are ASCII, so those are compared as bytes and only the others go
// through Unicode lower-casing.
class NameMatcher {
public:
    explicit NameMatcher(const QString& query)
        : m_query(query), m_utf8(query.toStdString()), m_asciiQuery(isAscii(m_utf8))
    {
    }

    bool matches(std::string_view name)
    {
        if (isAscii(name)) {
            if (!m_asciiQuery)
                return false;  // an ASCII name lower-cased stays ASCII
            m_buffer.assign(name);
            for (char& c : m_buffer) {
                if (c >= 'A' && c <= 'Z')
                    c = char(c - 'A' + 'a');
            }
            return m_buffer.find(m_utf8) != std::string::npos;
        }
        return QString::fromUtf8(name.data(), qsizetype(name.size())).toLower().contains(m_query);
    }

private:
    QString m_query;
    std::string m_utf8;
    bool m_asciiQuery;
    std::string m_buffer;
};

}  // namespace

namespace {
// The walk below `start` (not testing `start` itself), in the order a
// single last-in-first-out walk visits it.
void walkBelow(FileNode* start, NameMatcher& matcher, std::vector<FileNode*>& found, const std::atomic_bool* cancelled)
{
    std::vector<FileNode*> stack{start};
    while (!stack.empty()) {
        FileNode* node = stack.back();
        stack.pop_back();
        for (FileNode* child : node->children()) {
            if (child->isSynthetic())
                continue;  // neither tested nor entered
            if (matcher.matches(child->nameBytes()))
                found.push_back(child);
            if (child->isDirectory())
                stack.push_back(child);
        }
        if (cancelled && cancelled->load(std::memory_order_relaxed))
            return;
    }
}
}  // namespace

QList<FileNode*> AppState::search(const QString& query, FileNode* root, const std::atomic_bool* cancelled)
{
    if (!root || query.isEmpty())
        return {};
    // The root's own children first, then each folder among them walked
    // whole, the last one first: exactly the order of one walk over the
    // tree, so the folders can be walked side by side and the pieces joined.
    NameMatcher rootMatcher(query);
    std::vector<FileNode*> found;
    std::vector<FileNode*> folders;
    for (FileNode* child : root->children()) {
        if (child->isSynthetic())
            continue;
        if (rootMatcher.matches(child->nameBytes()))
            found.push_back(child);
        if (child->isDirectory())
            folders.push_back(child);
    }
    std::reverse(folders.begin(), folders.end());
    std::vector<std::vector<FileNode*>> pieces(folders.size());
    QtConcurrent::blockingMap(pieces, [&](std::vector<FileNode*>& piece) {
        const size_t i = size_t(&piece - pieces.data());
        NameMatcher matcher(query);
        walkBelow(folders[i], matcher, piece, cancelled);
        // Only a piece's own largest kSearchLimit can reach the final list;
        // keeping them in found order keeps the ties' order too.
        if (piece.size() > size_t(kSearchLimit)) {
            std::vector<uint32_t> idx(piece.size());
            for (uint32_t k = 0; k < idx.size(); ++k)
                idx[k] = k;
            std::partial_sort(idx.begin(), idx.begin() + kSearchLimit, idx.end(), [&](uint32_t a, uint32_t b) {
                if (piece[a]->size != piece[b]->size)
                    return piece[a]->size > piece[b]->size;
                return a < b;
            });
            idx.resize(size_t(kSearchLimit));
            std::sort(idx.begin(), idx.end());
            std::vector<FileNode*> kept;
            kept.reserve(idx.size());
            for (uint32_t k : idx)
                kept.push_back(piece[k]);
            piece = std::move(kept);
        }
    });
    if (cancelled && cancelled->load(std::memory_order_relaxed))
        return {};
    for (const auto& piece : pieces)
        found.insert(found.end(), piece.begin(), piece.end());

    // The largest first; equal sizes keep the order the walk found them.
    // Only the first kSearchLimit are ever needed, so a partial sort on
    // (size, order found) gives the same list as a full stable sort.
    std::vector<uint32_t> order(found.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const size_t keep = std::min<size_t>(found.size(), kSearchLimit);
    std::partial_sort(order.begin(), order.begin() + qsizetype(keep), order.end(), [&](uint32_t a, uint32_t b) {
        if (found[a]->size != found[b]->size)
            return found[a]->size > found[b]->size;
        return a < b;
    });
    QList<FileNode*> results;
    results.reserve(qsizetype(keep));
    for (size_t i = 0; i < keep; ++i)
        results.append(found[order[i]]);
    return results;
}

void AppState::searchTextWritten(StateNotifier& owner, const QString&)
{
    // Every write restarts the pause, also a write of the same text.
    static_cast<AppState&>(owner).scheduleSearch();
}

void AppState::scheduleSearch()
{
    if (m_searchCancel)
        m_searchCancel->store(true);
    m_searchCancel.reset();

    const QString query = trimHorizontal(searchText()).toLower();
    FileNode* searchRoot = root();
    if (query.isEmpty() || !searchRoot) {
        searchResults.set({});
        searchRunning.set(false);
        return;
    }
    searchRunning.set(true);

    auto cancel = std::make_shared<std::atomic_bool>(false);
    m_searchCancel = cancel;
    TreeHandle tree = m_tree;
    QTimer::singleShot(kSearchDelayMs, this, [this, cancel, query, searchRoot, tree] {
        if (cancel->load())
            return;
        ++m_searchWalks;
        // The walk holds the tree's lock shared throughout, so a clean (which
        // changes child lists under the exclusive lock) waits for it rather
        // than changing a list the walk is reading.
        auto walk = [cancel, query, searchRoot, tree] {
            std::shared_lock<std::shared_mutex> lock;
            if (tree)
                lock = std::shared_lock(tree->mutex());
            return search(query, searchRoot, cancel.get());
        };
        whenFinished(this, QtConcurrent::run(walk), [this, cancel](QList<FileNode*> found) {
            if (cancel->load())
                return;  // a newer search (or none) took over
            m_searchCancel.reset();
            searchResults.set(std::move(found));
            searchRunning.set(false);
        });
    });
}

}  // namespace korvane
