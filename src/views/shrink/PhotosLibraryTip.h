#pragma once
// The note above the Photos list when a big Photos library sits in the
// Pictures folder: Korvane never shrinks inside one, and the note says how its
// own app makes it smaller. The "Open Photos" button shows only when a lookup
// finds that app, which no Linux desktop has, so here the note stands alone.
// Main thread: it reads the tree.
#include "views/style/Card.h"

#include <functional>
#include <optional>

namespace korvane {

class AppState;
class FileNode;
class Label;

class PhotosLibraryTip : public Card {
    Q_OBJECT
public:
    PhotosLibraryTip(AppState& app, QWidget* parent = nullptr);

    // The size of the largest "*.photoslibrary" child of the Pictures folder
    // (the first of equal ones) when it is above 5,000,000,000 bytes.
    static std::optional<int64_t> largeLibrary(const FileNode* pictures);
    // The note's text for a library of `bytes`.
    static QString text(int64_t bytes);
    // Starts the Photos app; unset when no such app is here (always on Linux).
    static std::function<std::function<void()>()>& findPhotosApp();

    // Looks at the scan again; true when there is something to say (the
    // owner shows the note on the Photos list only).
    bool refresh();
    QString text() const;
    QWidget* openButton() const { return m_open; }

private:
    AppState& m_app;
    Label* m_text = nullptr;
    QWidget* m_open = nullptr;
};

}  // namespace korvane
