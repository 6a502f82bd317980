#include "Dispatch.h"

#include "MessageBox.h"

#include <exception>
#include <new>

namespace kelvaro::ui {

void Dispatch(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::bad_alloc&) {
        ShowMessage(QStringLiteral("Out of memory"));
    } catch (const std::exception& error) {
        ShowMessage(QString::fromStdString(error.what()));
    }
}

} // namespace kelvaro::ui
