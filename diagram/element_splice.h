#pragma once
// One element of a diagram file written back in place: the root's first child element of a name
// (the one the document's readers take) is found by the file's own markup in its bytes and replaced
// by a new element in the file's own encoding. Every byte outside that element stays as read.

#include <QByteArray>
#include <QString>

#include <string>

// The file's bytes with the root's first child element named `tag` replaced by `element` (an
// element as the writer writes it), or appended as the root's last child when there is none.
// Characters the file's encoding cannot hold are written as character references. Returns false,
// with the reason in `problem`, when the element cannot be placed safely: the file is then to be
// left as it was.
bool ReplaceRootChildElement(const QByteArray& file, const QByteArray& tag, const QString& element,
                             QByteArray& out, std::string& problem);
