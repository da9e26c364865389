/*
 * Turns scan trees into compact JSON text and back. On the way out, NodeDTO::encode writes one
 * tree straight into a byte array while spending a node budget, and ScanOutput::encode joins such
 * finished pieces with the error texts and whoami. On the way in, decodeScanOutput checks size,
 * syntax and top-level keys before NodeDTO::node rebuilds each tree inside the caller's ScanTree.
 * That arena owns the nodes, so the returned roots are valid only while it lives.
 */
#include "model/scan/NodeDTO.h"

#include "model/scan/Admin.h"
#include "model/scan/JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstdio>
#include <vector>

namespace korvane {

namespace {

bool appendNumber(QByteArray& out, double value)
{
    // JSON has no form for NaN or infinity, so the caller has to give up on the tree.
    if (!std::isfinite(value))
        return false;
    // Whole values below 9.0e15 fit a double exactly and are written as plain integers:
    // 1700000000.0 becomes 1700000000. Others get 17 significant digits, enough to read back the
    // same double.
    if (value == std::floor(value) && std::fabs(value) < 9.0e15)
        out += QByteArray::number(qint64(value));
    else
        out += QByteArray::number(value, 'g', 17);
    return true;
}

// Iterative: a tree may be deeper than the stack allows recursion for, and
// the budget must be spent in the same depth-first child order either way.
struct Frame {
    const FileNode* node;
    size_t next;
    int depth;
};

// Walks depth first with one Frame per node whose "c" array is still open. On false, `out` keeps
// the partial text written so far, so the caller must discard it.
bool encodeIterative(const FileNode* root, int64_t& budget, QByteArray& out)
{
    std::vector<Frame> stack;
    // Writes one node's fields, then either leaves its child array open and pushes a frame, or
    // closes the object at once. The loop below writes the matching "]}" when that frame is
    // finished.
    auto open = [&](const FileNode* n, int depth) -> bool {
        --budget;
        out += "{\"n\":";
        // A scan root carries the scanned path as its name.
        appendJsonString(out, n->name());
        out += ",\"s\":" + QByteArray::number(qint64(n->size));
        out += n->isDirectory() ? ",\"d\":true" : ",\"d\":false";
        if (n->isPackage())
            out += ",\"p\":true";
        if (n->accessDenied())
            out += ",\"x\":true";
        out += ",\"m\":";
        if (!appendNumber(out, n->mtime))
            return false;
        out += ",\"f\":" + QByteArray::number(qint64(n->fileCount));
        // What the administrator saw here, so a later move acts only on that entry.
        if (const FileIdentity id = n->identity(); id.inode != 0 && id.device != 0)
            out += ",\"i\":\"" + QByteArray::number(qulonglong(id.device)) + ':' + QByteArray::number(qulonglong(id.inode)) + '"';
        // The budget is checked after this node has paid for itself. With a budget of 3, a root
        // and its first child leave 1; if that child has children, its first one takes the last
        // unit and the root's other children are left out. Depth counts from 0, so nodes at depth
        // 300 are written without children, which keeps JSON nesting near 600.
        if (budget > 0 && n->childCount() > 0 && depth < NodeDTO::kMaxDepth) {
            out += ",\"c\":[";
            stack.push_back({n, 0, depth});
        } else {
            out += '}';
        }
        return true;
    };
    if (!open(root, 0))
        return false;
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next < top.node->childCount() && budget > 0) {
            const FileNode* child = top.node->child(top.next);
            if (top.next > 0)
                out += ',';
            // Must advance before open(), which may push a frame and reallocate the stack, leaving
            // `top` dangling. For the same reason the loop continues right after the call.
            ++top.next;
            if (!open(child, top.depth + 1))
                return false;
            continue;
        }
        out += "]}";
        stack.pop_back();
    }
    return true;
}

struct Fields {
    QString n;
    int64_t s = 0;
    bool d = false;
    bool p = false;
    bool x = false;
    double m = 0;
    int64_t f = 0;
    QJsonArray c;
    bool hasChildren = false;
    uint64_t device = 0;  // "i": "device:inode", when the scan saw them
    uint64_t inode = 0;
};

// Accepts exactly two unsigned decimal numbers: "5:123" gives device 5 and inode 123. With another
// number of parts both flags stay false and the node is rejected.
bool readNodeDtoIdentity(const QJsonValue& v, Fields& out)
{
    if (!v.isString())
        return false;
    const QStringList parts = v.toString().split(QLatin1Char(':'));
    bool okDevice = false;
    bool okInode = false;
    if (parts.size() == 2) {
        out.device = parts[0].toULongLong(&okDevice);
        out.inode = parts[1].toULongLong(&okInode);
    }
    return okDevice && okInode;
}

// One pass over the node's keys (a lookup per key would search the object
// again and again, which shows on a million nodes).
bool readFields(const QJsonObject& o, Fields& out, QString* error)
{
    // Each required key sets one bit: n, s, d, m and f make 1+2+4+8+16 = 31. A node without "m"
    // ends at 23 and fails. The optional keys p, x, c and i set no bit, but a wrong type in one
    // still fails the node through `ok`.
    unsigned seen = 0;
    bool ok = true;
    for (auto it = o.constBegin(); it != o.constEnd() && ok; ++it) {
        const QString key = it.key();
        const QJsonValue v = it.value();
        // Longer and empty keys are skipped without error, which also makes key[0] below valid.
        if (key.size() != 1)
            continue;
        switch (key[0].unicode()) {
        case 'n': ok = v.isString(); out.n = v.toString(); seen |= 1; break;
        case 's': ok = v.isDouble(); out.s = v.toInteger(); seen |= 2; break;
        case 'd': ok = v.isBool(); out.d = v.toBool(); seen |= 4; break;
        case 'm': ok = v.isDouble(); out.m = v.toDouble(); seen |= 8; break;
        case 'f': ok = v.isDouble(); out.f = v.toInteger(); seen |= 16; break;
        case 'p': ok = v.isBool(); out.p = v.toBool(); break;
        case 'x': ok = v.isBool(); out.x = v.toBool(); break;
        case 'c': ok = v.isArray(); out.c = v.toArray(); out.hasChildren = true; break;
        case 'i': ok = readNodeDtoIdentity(v, out); break;
        default: break;
        }
    }
    if (!ok || seen != 31) {
        if (error)
            *error = QStringLiteral("a node is missing a required value");
        return false;
    }
    return true;
}

// The new node has no parent or children yet; NodeDTO::node links them through setChildren.
FileNode* makeNode(const Fields& fields, ScanTree& tree)
{
    FileNode* n = tree.makeNode(fields.n, fields.s, fields.d, fields.m);
    n->setIsPackage(fields.p);
    n->setAccessDenied(fields.x);
    n->fileCount = fields.f;
    // Inode 0 means no identity was read, so the node keeps its default one.
    if (fields.inode != 0)
        n->setIdentity(fields.device, fields.inode);
    return n;
}

}  // namespace

// The caller's budget is reduced in place, so passing the same variable for several trees makes
// them share it. The root is written even when nothing is left.
bool NodeDTO::encode(const FileNode* node, int64_t& budget, QByteArray& out)
{
    return encodeIterative(node, budget, out);
}

FileNode* NodeDTO::node(const QJsonObject& object, ScanTree& tree, QString* error)
{
    // The parser already bounds nesting; the rebuild stays iterative anyway.
    Fields fields;
    if (!readFields(object, fields, error))
        return nullptr;
    FileNode* root = makeNode(fields, tree);
    struct Pending {
        QJsonArray children;
        FileNode* parent;
    };
    // Folders whose child lists are still to be built. They are taken last in, first out, which
    // does not affect sibling order because each list is built whole from its array.
    std::vector<Pending> work;
    if (fields.hasChildren)
        work.push_back({fields.c, root});
    while (!work.empty()) {
        // Moved out before the pop, since pushing subfolders below may reallocate `work`.
        Pending item = std::move(work.back());
        work.pop_back();
        // One child list per folder, set at once (appending one by one
        // would copy the list for every child of a wide folder).
        std::vector<FileNode*> kids;
        kids.reserve(size_t(item.children.size()));
        for (const QJsonValue& v : std::as_const(item.children)) {
            Fields child;
            if (!v.isObject()) {
                if (error)
                    *error = QStringLiteral("a node is not an object");
                return nullptr;
            }
            // On failure the nodes made so far stay in the arena and are freed with it.
            if (!readFields(v.toObject(), child, error))
                return nullptr;
            FileNode* node = makeNode(child, tree);
            kids.push_back(node);
            if (child.hasChildren)
                work.push_back({child.c, node});
        }
        tree.setChildren(item.parent, kids);
    }
    return root;
}

namespace Admin {

// Map keys come out in sorted order, so equal contents give equal bytes.
std::optional<QByteArray> ScanOutput::encode() const
{
    QByteArray out = "{\"trees\":{";
    bool first = true;
    for (auto it = trees.begin(); it != trees.end(); ++it) {
        if (!first)
            out += ',';
        first = false;
        appendJsonString(out, it.key());
        out += ':';
        // Tree values are already JSON and go in raw; escaping them would turn each object into a
        // string.
        out += it.value();
    }
    out += "},\"errors\":{";
    first = true;
    for (auto it = errors.begin(); it != errors.end(); ++it) {
        if (!first)
            out += ',';
        first = false;
        appendJsonString(out, it.key());
        out += ':';
        appendJsonString(out, it.value());
    }
    out += "},\"whoami\":";
    appendJsonString(out, whoami);
    out += '}';
    return out;
}

DecodedScan decodeScanOutput(const QByteArray& bytes, ScanTree& tree)
{
    // Only builds the exception; each caller throws it.
    auto bad = [](const QString& why) {
        return Failure::failed(QStringLiteral("The administrator scan's result could not be read (%1).").arg(why));
    };
    // Checked before parsing, so an oversized file never costs the memory of a parsed document.
    if (bytes.size() > kMaxResultBytes)
        throw bad(QStringLiteral("it is too large"));
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    // A top-level array parses without an error, hence the separate object test and its own
    // message.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        throw bad(parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                : QStringLiteral("it is not a JSON object"));
    const QJsonObject top = doc.object();
    const QJsonValue trees = top.value(QLatin1String("trees"));
    const QJsonValue errors = top.value(QLatin1String("errors"));
    const QJsonValue whoami = top.value(QLatin1String("whoami"));
    // value() returns an undefined value for an absent key, so these type tests catch missing and
    // mistyped keys alike.
    if (!trees.isObject() || !errors.isObject() || !whoami.isString())
        throw bad(QStringLiteral("a required key is missing"));
    DecodedScan decoded;
    decoded.whoami = whoami.toString();
    const QJsonObject errorObject = errors.toObject();
    for (auto it = errorObject.begin(); it != errorObject.end(); ++it) {
        if (!it.value().isString())
            throw bad(QStringLiteral("an error text is not text"));
        decoded.errors.insert(it.key(), it.value().toString());
    }
    const QJsonObject treeObject = trees.toObject();
    for (auto it = treeObject.begin(); it != treeObject.end(); ++it) {
        if (!it.value().isObject())
            throw bad(QStringLiteral("a tree is not an object"));
        QString why;
        // `why` is filled by the failing node and becomes the reason in the thrown sentence.
        FileNode* root = NodeDTO::node(it.value().toObject(), tree, &why);
        if (!root)
            throw bad(why);
        decoded.trees.insert(it.key(), root);
    }
    return decoded;
}

}  // namespace Admin

}  // namespace korvane
