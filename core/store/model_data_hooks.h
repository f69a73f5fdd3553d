#pragma once
// The model file carries the model elements' "Model data" block and XML element sections, which the
// model elements own. The model core reads and writes them only through these hooks; until the
// elements are installed, the default keeps both as opaque lines and writes them back unchanged.

#include <cstdio>

class ModelDataHooks {
 public:
  virtual ~ModelDataHooks() = default;
  // Creates a fresh model-level data object (called first by AllocateModelStore).
  virtual void createModelData() = 0;
  // Deletes the model-level data object (called first by FreeModelStore).
  virtual void freeModelData() = 0;
  // Writes the "Model data" block at the current position; false when a write failed.
  virtual bool saveModelDataBlock(FILE* file) = 0;
  // Clears and reads the "Model data" block from the current position (right after the "#vlm#" of
  // the last comment: the rest of that line, then the block's "0" line); false on malformed input.
  virtual bool loadModelDataBlock(FILE* file) = 0;
  // Writes the XML element sections at the current end of the file; false when a write failed.
  virtual bool writeElementSections(FILE* file) = 0;
  // Reads the XML element sections from the current position (the start of the line after the 3D
  // plot settings) and leaves the file after the last one; false on malformed input.
  virtual bool readElementSections(FILE* file) = 0;
};

// The hooks in force (the default ones until SetModelDataHooks installs others).
ModelDataHooks& ModelData();
// Installs hooks (not owned); nullptr restores the default.
void SetModelDataHooks(ModelDataHooks* hooks);
