/*
 * Checks the host item that shows a view by its registered name, hands it properties and falls
 * back to a placeholder when no such view exists. The tests write small QML views into temporary
 * folders, register them with the shared registry and create hosts from inline QML. The contract
 * tests also collect the program's messages, since a mismatch between a host, a declaration and a
 * view is reported as text. The registry lives as long as the process, so the tests use view names
 * of their own to stay out of each other's way.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include "frame/StudioTypes.h"
#include "frame/StudioLanguage.h"
#include "frame/ViewRegistry3.h"
#include "support/QmlWarnings.h"

using namespace quillmar::frame;

namespace {

// Creates a host that passes one property, word, with the value "given". The caller owns the
// result.
QQuickItem* host(QQmlEngine& engine, const QString& name) {
    QQmlComponent component(&engine);
    const QString qml = QStringLiteral(
                            "import QtQuick\nimport Quillmar.Frame\n"
                            "RegisteredView3 { width: 100; height: 80; name: \"%1\"; properties: ({ word: \"given\" }) }")
                            .arg(name);
    component.setData(qml.toUtf8(), QUrl::fromLocalFile("/quillmar-test/host.qml"));
    auto* item = qobject_cast<QQuickItem*>(component.create());
    EXPECT_TRUE(item) << component.errorString().toStdString();
    return item;
}

}  // namespace

TEST(ViewRegistry, AnUnregisteredNameShowsAPlaceholderNamedAfterIt) {
    registerStudioTypes();
    QQmlEngine engine;
    // Lets the engine look for modules in the program's resources, which the import of
    // Quillmar.Frame relies on.
    engine.addImportPath("qrc:/qt/qml");
    // Declared after the engine, so the item is destroyed first; a QML object should not outlive
    // the engine that made it.
    std::unique_ptr<QQuickItem> item(host(engine, "NobodyRegisteredThis"));
    ASSERT_TRUE(item);
    auto* shown = item->property("item").value<QQuickItem*>();
    ASSERT_TRUE(shown);
    // The placeholder carries the requested name as its object name, which is how these tests tell
    // it from a real view.
    EXPECT_EQ(shown->objectName(), "NobodyRegisteredThis");
    EXPECT_FALSE(item->property("registered").toBool());
}

TEST(ViewRegistry, ARegisteredViewIsMadeWithItsRequiredPropertiesAndReplacesThePlaceholderLater) {
    registerStudioTypes();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("Probe.qml");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A required property has to be given while the object is created; without it the creation
    // fails. That the view appears at all therefore shows that the host passes word from the
    // start, not afterwards.
    file.write("import QtQuick\nItem { objectName: \"probe\"; required property string word }\n");
    // Closing writes out what is still buffered, so the engine later reads the whole file.
    file.close();

    QQmlEngine engine;
    engine.addImportPath("qrc:/qt/qml");
    std::unique_ptr<QQuickItem> item(host(engine, "LateProbe"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->property("item").value<QQuickItem*>()->objectName(), "LateProbe");

    // The host already exists and shows its placeholder. Registering the name must swap in the
    // view at once, since no events are processed before the next check.
    ViewRegistry3::shared().add("LateProbe", QUrl::fromLocalFile(path), {{"word", "string"}});
    // The item is read again because the earlier one was the placeholder, which has been replaced.
    auto* shown = item->property("item").value<QQuickItem*>();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->objectName(), "probe");
    EXPECT_EQ(shown->property("word").toString(), "given");
    EXPECT_EQ(ViewRegistry3::shared().names().count("LateProbe"), 1);
    // The registration points into the temporary folder, which is deleted at the end of the test,
    // so it is taken back here.
    ViewRegistry3::shared().remove("LateProbe");
    EXPECT_FALSE(ViewRegistry3::shared().has("LateProbe"));
}

TEST(ViewRegistry, AHostWhosePropertiesAreNotYetAnObjectWaitsForThemInsteadOfMakingTheViewBare) {
    registerStudioTypes();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("Needy.qml");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("import QtQuick\nItem { objectName: \"needy\"; required property string word }\n");
    file.close();
    ViewRegistry3::shared().add("NeedyProbe", QUrl::fromLocalFile(path), {{"word", "string"}});

    QQmlEngine engine;
    engine.addImportPath("qrc:/qt/qml");
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Quillmar.Frame\n"
                      "RegisteredView3 { name: \"NeedyProbe\"; properties: undefined }",
                      QUrl::fromLocalFile("/quillmar-test/waiting.qml"));
    std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_TRUE(item) << component.errorString().toStdString();
    // Neither a view nor a placeholder is made while the properties are undefined: the view would
    // lack its required word. The host reports this state as waiting.
    EXPECT_EQ(item->property("item").value<QQuickItem*>(), nullptr);
    EXPECT_TRUE(item->property("waiting").toBool());

    QVariantMap given{{"word", "late"}};
    // Assigning a real object ends the wait, and the view is created within this call, as the
    // immediate read below shows.
    item->setProperty("properties", given);
    auto* shown = item->property("item").value<QQuickItem*>();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->property("word").toString(), "late");
    // Once made, a later change of the properties does not make the view again.
    item->setProperty("properties", QVariantMap{{"word", "other"}});
    // The same pointer means the view was kept, along with any state it had gathered.
    EXPECT_EQ(item->property("item").value<QQuickItem*>(), shown);
    ViewRegistry3::shared().remove("NeedyProbe");
}

namespace {

// Every message of the test, besides what the program's gate makes of it.
class Messages {
public:
    Messages() {
        // The list is shared by all objects of this class, so it is emptied before the handler
        // starts to record. Messages from an earlier scope cannot satisfy a later check.
        all().clear();
        previous_ = qInstallMessageHandler(&Messages::record);
    }
    ~Messages() { qInstallMessageHandler(previous_); }
    static QStringList& all() {
        static QStringList list;
        return list;
    }
    bool any(const QString& text) const {
        for (const QString& m : all())
            if (m.contains(text)) return true;
        return false;
    }

private:
    static void record(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        // Keeps the message and passes it on to the handler that was there before, so the usual
        // treatment of warnings still takes place.
        all() << message;
        if (previous_) previous_(type, context, message);
    }
    // Static because Qt calls a plain function without an object. Only one Messages may be alive
    // at a time: a second one would save record itself as the previous handler, and record would
    // then call itself without end.
    static inline QtMessageHandler previous_ = nullptr;
};

// Writes a one-item view and returns its path. With "contract" and "property string word" the file
// holds an Item named contract that has that property. The file closes when the function returns,
// before the caller can load it.
QString probe(QTemporaryDir& dir, const char* name, const char* body) {
    const QString path = dir.filePath(QString::fromLatin1(name) + ".qml");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("import QtQuick\nItem { objectName: \"") + name + "\"; " + body + " }\n");
    return path;
}

std::unique_ptr<QQuickItem> make(QQmlEngine& engine, const QByteArray& qml) {
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Quillmar.Frame\n" + qml, QUrl::fromLocalFile("/quillmar-test/contract.qml"));
    std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem*>(component.create()));
    EXPECT_TRUE(item) << component.errorString().toStdString();
    return item;
}

// Joins the texts of an item and its descendants with a bar before each child. A plain item with
// the labels "Loop" and "Note" gives "|Loop|Note"; an item without a text property adds an empty
// part.
QString texts(QQuickItem* item) {
    QString out = item->property("text").toString();
    for (QQuickItem* child : item->childItems()) out += QLatin1Char('|') + texts(child);
    return out;
}

}  // namespace

TEST(ViewContract, OnlyDeclaredPropertiesReachTheViewAndAnUndeclaredOneIsReportedWithItsHost) {
    registerStudioTypes();
    // The reports checked below belong to strict mode, so the test stops here if it is off.
    ASSERT_TRUE(ViewRegistry3::strict());  // the tests run with QUILLMAR_TEST
    QTemporaryDir dir;
    ViewRegistry3::shared().add("ContractProbe", QUrl::fromLocalFile(probe(dir, "contract", "property string word")),
                                {{"word", "string"}});
    QQmlEngine engine;
    engine.addImportPath("qrc:/qt/qml");
    Messages messages;
    // The report is wanted in this test, so it is allowed in advance, before the host that causes
    // it is made.
    quillmar::test::AllowMessage expected(QStringLiteral("View contract"));
    // The host's own object name is empty, so the report has to name the nearest named parent,
    // probeHost. The stray property is there to be refused while word still gets through.
    auto item = make(engine, "Item { objectName: \"probeHost\"; RegisteredView3 { objectName: \"\"; name: \"ContractProbe\";"
                             " properties: ({ word: \"given\", stray: 3 }) } }");
    ASSERT_TRUE(item);
    // Returns null instead of reading out of range when the item has no children.
    auto* host = item->childItems().value(0);
    ASSERT_TRUE(host);
    auto* shown = host->property("item").value<QQuickItem*>();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->property("word").toString(), "given");
    // QML would complain like this if the undeclared property were handed to the view, so its
    // absence shows that the host held it back.
    EXPECT_FALSE(messages.any("Cannot assign to non-existent property"));
    EXPECT_TRUE(messages.any("host probeHost gives ContractProbe the undeclared property \"stray\""))
        << messages.all().join('\n').toStdString();
    EXPECT_TRUE(ViewRegistry3::shared().made().contains("probeHost/ContractProbe"));
    ViewRegistry3::shared().remove("ContractProbe");
}

// A view this build does not contain is still declared: its hosts are held to what it will take, and the
// placeholder stands in.
TEST(ViewContract, AHostOfADeclaredViewStillToComeIsHeldToItsDeclaration) {
    registerStudioTypes();
    // Declares the properties without giving a file. The host can be checked against them although
    // there is nothing to load.
    ViewRegistry3::shared().declare("FutureProbe", {{"s", "QtObject"}});
    ViewRegistry3::shared().setTitle("FutureProbe", "未来", "Future");
    QQmlEngine engine;
    engine.addImportPath("qrc:/qt/qml");
    {
        Messages messages;
        quillmar::test::AllowMessage expected(QStringLiteral("View contract"));
        // The host gives "stage" where the declaration has "s", so it is reported even though only
        // a placeholder receives it.
        auto item = make(engine, "RegisteredView3 { objectName: \"futureHost\"; name: \"FutureProbe\";"
                                 " properties: ({ stage: null }) }");
        ASSERT_TRUE(item);
        auto* shown = item->property("item").value<QQuickItem*>();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->objectName(), "FutureProbe");
        EXPECT_TRUE(messages.any("host futureHost gives FutureProbe the undeclared property \"stage\""))
            << messages.all().join('\n').toStdString();
    }
    // A new collector starts with an empty list, so the report from the block above does not count
    // against this correct host.
    Messages messages;
    auto item = make(engine, "RegisteredView3 { objectName: \"rightHost\"; name: \"FutureProbe\"; properties: ({ s: null }) }");
    ASSERT_TRUE(item);
    EXPECT_FALSE(messages.any("View contract")) << messages.all().join('\n').toStdString();
    EXPECT_TRUE(ViewRegistry3::shared().made().contains("rightHost/FutureProbe"));
}

TEST(ViewContract, ADeclarationTheViewDoesNotHoldIsReported) {
    registerStudioTypes();
    QTemporaryDir dir;
    // Declares two things the view does not keep to: flag is a bool there and not a string, and
    // gone does not exist in it.
    ViewRegistry3::shared().add("StaleProbe", QUrl::fromLocalFile(probe(dir, "stale", "property bool flag")),
                                {{"flag", "string"}, {"gone", "int"}});
    QQmlEngine engine;
    engine.addImportPath("qrc:/qt/qml");
    Messages messages;
    quillmar::test::AllowMessage expected(QStringLiteral("View contract"));
    // The host gives no properties, so both reports must come from comparing the declaration with
    // the view itself.
    auto item = make(engine, "RegisteredView3 { objectName: \"staleHost\"; name: \"StaleProbe\"; properties: ({}) }");
    ASSERT_TRUE(item);
    EXPECT_TRUE(messages.any("StaleProbe declares \"gone\", which its view does not have"));
    EXPECT_TRUE(messages.any("StaleProbe declares \"flag\" as string, but its view holds bool"));
    ViewRegistry3::shared().remove("StaleProbe");
}

// A host whose name and properties follow one state: whichever of the two changes first, each view is made
// with its own properties only, never with the other's.
TEST(ViewContract, NameAndPropertiesThatChangeTogetherNeverHandTheLastViewsPropertiesToTheNext) {
    registerStudioTypes();
    QTemporaryDir dir;
    ViewRegistry3::shared().add("KeysProbe", QUrl::fromLocalFile(probe(dir, "keys", "property int octave")),
                                {{"octave", "int"}});
    ViewRegistry3::shared().add("RollProbe", QUrl::fromLocalFile(probe(dir, "roll", "property real zoom")),
                                {{"zoom", "real"}});
    QQmlEngine engine;
    engine.addImportPath("qrc:/qt/qml");
    Messages messages;
    // Both orders are tried because either may hide the fault of the other: with the name first,
    // the new view could meet old properties; with the properties first, the old view could meet
    // new ones.
    for (const bool nameFirst : {true, false}) {
        SCOPED_TRACE(nameFirst ? "name first" : "properties first");
        // The declaration order of the two bindings decides which one QML updates first.
        const QByteArray name = "name: mode === 0 ? \"KeysProbe\" : \"RollProbe\"; ";
        const QByteArray properties = "properties: mode === 0 ? ({ octave: 5 }) : ({ zoom: 2.5 }); ";
        auto item = make(engine, "RegisteredView3 { objectName: \"modeHost\"; property int mode: 0; " +
                                     (nameFirst ? name + properties : properties + name) + "}");
        ASSERT_TRUE(item);
        // Going 1, 0, 1 from a start at 0 crosses the change in both directions and then returns
        // to a view shown before.
        for (const int mode : {1, 0, 1}) {
            item->setProperty("mode", mode);
            // Gives the host a few turns of the event loop, so that both bindings have settled
            // before the view is looked at.
            QTest::qWait(20);
            auto* shown = item->property("item").value<QQuickItem*>();
            ASSERT_TRUE(shown);
            EXPECT_EQ(shown->objectName(), mode == 0 ? "keys" : "roll");
            EXPECT_EQ(item->property("shown").toString(), mode == 0 ? "KeysProbe" : "RollProbe");
            if (mode == 0) EXPECT_EQ(shown->property("octave").toInt(), 5);
            else EXPECT_DOUBLE_EQ(shown->property("zoom").toDouble(), 2.5);
        }
    }
    // Had octave reached RollProbe, or zoom KeysProbe, it would have been reported as undeclared.
    // One check at the end covers both rounds, as the collector spans them.
    EXPECT_FALSE(messages.any("View contract")) << messages.all().join('\n').toStdString();
    EXPECT_FALSE(messages.any("non-existent property"));
    ViewRegistry3::shared().remove("KeysProbe");
    ViewRegistry3::shared().remove("RollProbe");
}

// A view no library of this version builds: the tool's title and one sentence in the interface language,
// never its internal name, and no more room than a small panel.
TEST(ViewContract, APlaceholderShowsTheToolsTitleAndTheMissingNoteInBothLanguages) {
    registerStudioTypes();
    // Gives the name a title in both languages but no view, so the host has to show the
    // placeholder.
    ViewRegistry3::shared().setTitle("TitledProbe3", QStringLiteral("循环"), QStringLiteral("Loop"));
    QQmlEngine engine;
    engine.addImportPath("qrc:/qt/qml");
    const bool before = StudioLanguage::shared().english();
    struct Case {
        const char* qml;
        bool english;
        const char* title;
        const char* note;
    };
    // The cases follow the order in which a title is chosen: the host's own title wins over the
    // registered one, and a name with neither gets the general "此工具".
    const Case cases[] = {
        {"name: \"TitledProbe3\"", true, "Loop", "This tool is not available in this version."},
        {"name: \"TitledProbe3\"", false, "循环", "此版本暂不提供该工具。"},
        {"name: \"TitledProbe3\"; title: \"Host title\"", true, "Host title", "This tool is not available in this version."},
        {"name: \"UntitledProbe3\"", false, "此工具", "此版本暂不提供该工具。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.qml);
        // Set before the host is made, so this test covers a placeholder created in the language
        // and not one that switches later.
        StudioLanguage::shared().setEnglish(c.english);
        auto item = make(engine, QByteArray("RegisteredView3 { ") + c.qml + " }");
        ASSERT_TRUE(item);
        auto* shown = item->property("item").value<QQuickItem*>();
        ASSERT_TRUE(shown);
        const QString words = texts(shown);
        EXPECT_TRUE(words.contains(QString::fromUtf8(c.title))) << words.toStdString();
        EXPECT_TRUE(words.contains(QString::fromUtf8(c.note))) << words.toStdString();
        // Both internal names end in "Probe3", so this one search finds either of them anywhere in
        // the visible words.
        EXPECT_FALSE(words.contains(QStringLiteral("Probe3"))) << words.toStdString();
        EXPECT_GT(item->implicitHeight(), 0);
        EXPECT_LE(item->implicitHeight(), 120);
        EXPECT_LE(item->implicitWidth(), 300);
    }
    StudioLanguage::shared().setEnglish(before);
}

// In a host smaller than its own size (a popover, a strip of the desk), the placeholder keeps to the host.
TEST(ViewContract, APlaceholderKeepsInsideASmallHost) {
    registerStudioTypes();
    QQmlEngine engine;
    engine.addImportPath("qrc:/qt/qml");
    // Gives the host a fixed size of 140 by 50, less than the placeholder may ask for by itself,
    // so its natural size cannot decide the result.
    auto item = make(engine, "RegisteredView3 { width: 140; height: 50; name: \"Pedalboard\" }");
    ASSERT_TRUE(item);
    auto* shown = item->property("item").value<QQuickItem*>();
    ASSERT_TRUE(shown);
    EXPECT_LE(shown->width(), 140);
    EXPECT_LE(shown->height(), 50);
    // Text that needs more room than the host has is cut at the edge instead of being drawn over
    // neighbouring items.
    EXPECT_TRUE(shown->clip());
}
