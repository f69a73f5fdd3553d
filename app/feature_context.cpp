/*
 * Shows the given message and returns false unless a model is open.
 */
#include "app/feature_context.h"

#include "engine/tasks/model_tasks.h"
#include "platform/dialogs.h"

bool RequireOpenModel(const char* text) {
  if (ModelOpen) return true;
  ShowMessage(text, "No Velmora file opened");
  return false;
}
