#include "network/gui/model_bound_windows.h"

#include <QPointer>
#include <QWidget>
#include <vector>

#include "core/store/model_store.h"

namespace {

class ModelWindowCloser : public ModelStoreExtension {
 public:
  bool allocate() override { return true; }
  void release() override {
    std::vector<QPointer<QWidget>> windows;
    windows.swap(windows_);
    for (const QPointer<QWidget>& window : windows)
      if (window) {
        // Closed windows that do not free themselves are freed here.
        if (!window->testAttribute(Qt::WA_DeleteOnClose)) window->deleteLater();
        window->close();
      }
  }
  void add(QWidget* window) {
    std::erase_if(windows_, [](const QPointer<QWidget>& w) { return w.isNull(); });
    windows_.emplace_back(window);
  }

 private:
  std::vector<QPointer<QWidget>> windows_;
};

ModelWindowCloser closer;

}  // namespace

void BindToOpenModel(QWidget* window) {
  AddModelStoreExtension(&closer);
  closer.add(window);
}
