#pragma once
// A numeric or Boolean value of a diagram file that does not convert would otherwise fail at the
// first paint that reads it, far from the open and with the unsaved work of the window at stake.
// Opening a diagram checks those values once, replaces each that does not convert by the field's
// default and names it, so that nothing read later fails.

#include <QString>
#include <QStringList>

#include "diagram/binding.h"

// Checks the page settings, the grid, the current styles and every value of every figure item
// (Ids excepted: they link the figure list to its items and have no default). A value that does not
// convert is replaced by the new diagram's value of that field (the current styles' values for a
// figure's pen, brush and font), or by the new figure's value for the item's own fields (0 for
// coordinates, angles, sizes and links). Returns one line per replaced value naming the element,
// its Id, the field and the file's line.
QStringList RepairDiagramValues(const IxmlGLShema& root);

// The one message an open shows for the replaced values; empty when there are none.
QString RepairedValuesMessage(const QStringList& repaired);

// The first figure Id (of the figure list, of an item, of a combine arrow's member) or figure kind
// code that is no number, as the message refusing the open: the element, the field, the file's line
// and the text. Empty when every one converts.
QString FigureIdProblem(const IxmlGLShema& root);
