#include "chart/editor/VornForms.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <map>

#include "chart/editor/VornComponentRef.h"
#include "platform/widgets/VornControls.h"

namespace vorn {

class TVornForm::TTagLink {
public:
    TVornComponentWatch Watch;
};

TVornForm::TVornForm(QWidget* Owner) : QDialog(Owner), FTagLink(std::make_unique<TTagLink>())
{
    // The handler captures the form, which is sound because the form owns the watch. Replacing the
    // tag through SetTag does not run it; only freeing the component does.
    FTagLink->Watch.OnFreed = [this](TComponent*) { TagFreed(); };
}

TVornForm::~TVornForm() = default;

TComponent* TVornForm::Tag() const
{
    return FTagLink->Watch.Get();
}

void TVornForm::SetTag(TComponent* Value)
{
    FTagLink->Watch.Set(Value);
}

void TVornForm::EmbedInto(QWidget* Page)
{
    // The Qt::Widget flag strips the dialog's window flags, otherwise the form would stay a
    // top-level window despite its parent.
    setParent(Page, Qt::Widget);
    QLayout* layout = Page->layout();
    if (!layout) {
        layout = new QVBoxLayout(Page);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(this);
}

void TVornForm::keyPressEvent(QKeyEvent* Event)
{
    if (isWindow())
        return QDialog::keyPressEvent(Event);
    if (Event->matches(QKeySequence::Cancel)) {
        Event->ignore(); // on to the host
        return;
    }
    const bool enter = Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter;
    if (enter) {
        // A focused button of the form takes Enter itself.
        for (QPushButton* b : findChildren<QPushButton*>())
            if (b->isDefault() && b->isVisible())
                return QDialog::keyPressEvent(Event);
        // The form's own focus child: a message box the edit showed may still hold the
        // application's focus.
        if (qobject_cast<QLineEdit*>(focusWidget()))
            return; // the edit has finished its edit
    }
    Event->ignore();
}

void TVornForm::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // Spontaneous show events come from the window system re-showing a window; only the form
    // being shown reloads its controls.
    if (!Event->spontaneous())
        Guarded(this, [this] { FormShow(); });
}

namespace {

std::map<std::string, TFormFactory>& FormRegistry()
{
    // Built on first use, so units may register from static initialisers in whatever order these
    // run.
    static std::map<std::string, TFormFactory> registry;
    return registry;
}

} // namespace

void RegisterFormClass(const std::string& ClassName, TFormFactory Factory)
{
    // An empty factory is refused here because CreateForm calls what it finds without testing it.
    if (!Factory || ClassName.empty())
        return;
    FormRegistry().emplace(ClassName, std::move(Factory));
}

void UnregisterFormClass(const std::string& ClassName)
{
    FormRegistry().erase(ClassName);
}

const TFormFactory* GetFormClass(const std::string& ClassName)
{
    const auto& registry = FormRegistry();
    const auto it = registry.find(ClassName);
    // The address stays valid while other names are added or removed, but not after this name is
    // unregistered.
    return it == registry.end() ? nullptr : &it->second;
}

TVornForm* CreateForm(const std::string& ClassName, QWidget* Owner)
{
    const TFormFactory* factory = GetFormClass(ClassName);
    if (!factory)
        throw EClassNotFound("Class " + (ClassName.empty() ? std::string("(empty)") : ClassName) +
                             " not found");
    return (*factory)(Owner);
}

} // namespace vorn
