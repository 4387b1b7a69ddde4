// Forms created by class name: the options dialogs of chart elements. The chart editor creates
// the form an element's EditorClassName names, stores the element in the form's Tag and embeds
// it; a dialog's unit registers its class once at start-up.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Classes.h"

namespace vorn {

// Base of the forms the registry creates: a dialog that can also live embedded in a page. Its
// Tag is the component it edits, watched: it turns null when that component is freed, so a form
// never reaches an element that is gone.
class TVornForm : public QDialog {
public:
    explicit TVornForm(QWidget* Owner = nullptr);
    ~TVornForm() override;

    TComponent* Tag() const;
    void SetTag(TComponent* Value);

    // Makes the form a borderless child filling Page (it stays a dialog when shown alone).
    void EmbedInto(QWidget* Page);

protected:
    // Called once, at the end of the derived constructor's set-up (the derived class calls it).
    virtual void FormCreate() {}
    // Called each time the form is shown; exceptions are shown in a message box.
    virtual void FormShow() {}
    // Called when the edited component is freed while the form exists.
    virtual void TagFreed() {}

    void showEvent(QShowEvent* Event) override;
    // Embedded, the form is part of its host's window: Escape and Enter belong to the host's
    // dialog (its default button), except that Enter in an edit only finishes the edit.
    void keyPressEvent(QKeyEvent* Event) override;

private:
    class TTagLink;
    std::unique_ptr<TTagLink> FTagLink;
};

using TFormFactory = std::function<TVornForm*(QWidget* Owner)>;

// Registers a form class under a name; a second registration of the name is ignored.
void RegisterFormClass(const std::string& ClassName, TFormFactory Factory);
// Removes a name (nothing happens for a name that was never registered).
void UnregisterFormClass(const std::string& ClassName);
// The factory of a registered name, or null.
const TFormFactory* GetFormClass(const std::string& ClassName);
// A new form of the named class, parented to Owner; raises EClassNotFound
// "Class <name> not found" for a name nobody registered (or an empty name).
TVornForm* CreateForm(const std::string& ClassName, QWidget* Owner);

} // namespace vorn
