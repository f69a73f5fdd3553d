#pragma once
// Windows that edit the open model (the reaction and compound dialogs, the compound exchange, the
// pathway finder and the model options) close when that model goes away: an OK pressed later must
// not write into the next model's tables.

class QWidget;

// Closes the window when the model store is released (a model is opened, created or closed).
void BindToOpenModel(QWidget* window);
