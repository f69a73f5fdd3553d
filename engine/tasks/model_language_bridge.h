#pragma once
// Connects the model language to the open model: the language asks its source for the text file
// names, counts and name tables, and this source answers from the model store and settings.

// Installs the store-backed source (idempotent). open_model does it; tests that compile texts
// without opening a model may call it themselves.
void InstallModelLanguageSource();
