/*
 * Presents the practice panel to QML as bindable properties and invokable actions, where only
 * `studio` and `confirmLeave` can be written. The shown texts and button states come from the
 * cached `look_`, while the game's settings are read live from the studio. Both kinds notify
 * through `changed`, so one refresh makes QML read them all again. The question before leaving is
 * the panel's own state and has its own signal.
 */
#pragma once

#include "learning/LearningViews.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "learning/PracticeLook3.h"

namespace quillmar::stage {
// A forward declaration is enough here because the members that call into the studio are defined
// in the .cpp, which includes the full type.
class Studio;
}

namespace quillmar::learning {

// The ear-practice panel's model over the stage `studio`: what the panel shows, from `practiceLook`, and
// its actions, each a stage operation or one change of the stage's game. Main thread only.
class PracticePanel3 : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(PracticePanelModel3)
    Q_PROPERTY(QObject* studio READ studioObject WRITE setStudio NOTIFY studioChanged)
    Q_PROPERTY(bool open READ open NOTIFY changed)
    Q_PROPERTY(bool english READ english NOTIFY changed)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString back READ back NOTIFY changed)
    Q_PROPERTY(QString settings READ settings NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(bool stopShown READ stopShown NOTIFY changed)
    Q_PROPERTY(bool compareShown READ compareShown NOTIFY changed)
    Q_PROPERTY(bool listenShown READ listenShown NOTIFY changed)
    Q_PROPERTY(bool hintShown READ hintShown NOTIFY changed)
    Q_PROPERTY(bool hideShown READ hideShown NOTIFY changed)
    Q_PROPERTY(bool exportShown READ exportShown NOTIFY changed)
    Q_PROPERTY(bool endingOn READ endingOn NOTIFY changed)
    Q_PROPERTY(QString octave READ octave NOTIFY changed)
    Q_PROPERTY(bool high READ high NOTIFY changed)
    Q_PROPERTY(int length READ length NOTIFY changed)
    Q_PROPERTY(bool slow READ slow NOTIFY changed)
    Q_PROPERTY(bool timing READ timing NOTIFY changed)
    Q_PROPERTY(bool adaptive READ adaptive NOTIFY changed)
    Q_PROPERTY(bool confirmLeave READ confirmLeave WRITE setConfirmLeave NOTIFY confirmLeaveChanged)

public:
    explicit PracticePanel3(QObject* parent = nullptr);

    // Defined in the .cpp because the conversion to `QObject*` needs the complete `Studio` type.
    QObject* studioObject() const;
    void setStudio(QObject* studio);
    bool open() const;
    bool english() const;
    QVariantList cards() const;
    QString status() const { return q(look_.status); }
    QString back() const { return q(look_.back); }
    QString settings() const { return q(look_.settings); }
    bool playing() const { return look_.playing; }
    bool stopShown() const { return look_.stop; }
    bool compareShown() const { return look_.compare; }
    bool listenShown() const { return look_.listen; }
    bool hintShown() const { return look_.hint; }
    bool hideShown() const { return look_.hide; }
    bool exportShown() const { return look_.exportable; }
    bool endingOn() const { return look_.endingOn; }
    QString octave() const { return q(look_.octave); }
    bool high() const;
    int length() const;
    bool slow() const;
    bool timing() const;
    bool adaptive() const;
    bool confirmLeave() const { return confirmLeave_; }
    // Also the property's write accessor, so QML can lower the question without leaving or
    // exporting.
    void setConfirmLeave(bool value);
    // The reference stays valid as long as the panel, but its content is replaced at each refresh;
    // copy what must outlast one.
    const PracticeLook3& look() const noexcept { return look_; }

    // The back button: leaves at once unless an unexported ending would be lost, else asks first.
    Q_INVOKABLE void goBack();
    // Closes the game whether or not the ending was exported, so it belongs behind the
    // confirmation.
    Q_INVOKABLE void discardAndLeave();
    Q_INVOKABLE void exportAnswer();
    Q_INVOKABLE void listen();
    Q_INVOKABLE void hearAnswer();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void hint();
    // Clears the shown difference along with the hint.
    Q_INVOKABLE void hide();
    // Restarts with the current length and octave; `toggleOctave` and `chooseLength` do the same
    // with one of the two changed.
    Q_INVOKABLE void retry();
    // The ending menu: the next played key becomes the last note, or the last beat rests.
    Q_INVOKABLE void chooseEnding(bool rest);
    Q_INVOKABLE void toggleOctave();
    Q_INVOKABLE void chooseLength(int length);
    Q_INVOKABLE void setSlow(bool slow);
    Q_INVOKABLE void setTiming(bool on);
    Q_INVOKABLE void setAdaptive(bool on);

signals:
    void studioChanged();
    void changed();
    void confirmLeaveChanged();

private:
    // `fromStdString` decodes UTF-8, which the look's texts need for characters such as "·".
    static QString q(const std::string& text) { return QString::fromStdString(text); }
    void refresh();

    // Not owned. The pointer turns null by itself when the studio is destroyed, which is why it is
    // tested at each use.
    QPointer<stage::Studio> studio_;
    // Holds defaults while no game is open, so the texts are empty and the buttons hidden.
    PracticeLook3 look_;
    bool confirmLeave_ = false;
};

}  // namespace quillmar::learning
