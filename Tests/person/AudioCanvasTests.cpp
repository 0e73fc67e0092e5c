// The patch canvas in a person's hands, inside the companion window's routing workspace: a cable dragged
// from a source socket to a second bus's socket, another made by tapping two sockets, the overlapping
// cables at a bus socket cycled by clicking the same spot, a source muted from its card and the selection
// let go with Escape. The outcome is read from the session's patch.
#include "Companion.h"

using namespace quillmar;
using namespace quillmar::person;

namespace {

using Kind = routing::LoopSource3::Kind;

class CanvasByHand : public CompanionHands {
protected:
    // The canvas's sockets on screen: the system audio's by side letter, the buses' in bus order.
    QQuickItem* systemSocket(const QString& letter) const {
        std::vector<QQuickItem*> sockets;
        shownAll(QStringLiteral("canvas.socket."), sockets);
        for (QQuickItem* s : sockets) {
            const QVariantMap data = s->property("data_").toMap();
            if (!data.value("bus").toBool() && data.value("letter").toString() == letter) return s;
        }
        return nullptr;
    }
    std::vector<QQuickItem*> busSockets() const {
        std::vector<QQuickItem*> sockets, buses;
        shownAll(QStringLiteral("canvas.socket."), sockets);
        for (QQuickItem* s : sockets)
            if (s->property("data_").toMap().value("bus").toBool()) buses.push_back(s);
        return buses;
    }
    int cablesTo(std::size_t bus, std::int64_t side) const {
        const auto* p = patch();
        if (!p || p->graph.buses.size() <= bus) return -1;
        int n = 0;
        for (const auto& c : p->graph.cables)
            n += c.bus == p->graph.buses[bus].id && c.source == routing::LoopSource3::system(side);
        return n;
    }
    QString selected() const { return canvasModel() ? canvasModel()->property("selectedCable").toString() : QString(); }
};

}  // namespace

TEST_F(CanvasByHand, DragTapCycleMuteAndEscape) {
    open();
    // The system audio on the standard bus, then a second bus from the toolbar's menu.
    press(shown(QStringLiteral("audio.addSource")));
    ASSERT_TRUE(waitShown(QStringLiteral("systemAudio")));
    press(shown(QStringLiteral("systemAudio")));
    ASSERT_TRUE(waitFor([&] { return cablesTo(0, 0) == 1 && cablesTo(0, 1) == 1; }));
    press(shown(QStringLiteral("audio.more")));
    press(waitShown(QStringLiteral("audio.addBus")));
    ASSERT_TRUE(waitFor([&] { return patch() && patch()->graph.buses.size() == 2 && busSockets().size() == 2; }));
    ASSERT_TRUE(systemSocket("L") && systemSocket("R"));
    EXPECT_EQ(cablesTo(1, 0), 0);
    shot("canvas-two-buses");

    // Dragged from the left side's socket onto the second bus's socket.
    drag(centre(systemSocket("L")), centre(busSockets()[1]));
    ASSERT_TRUE(waitFor([&] { return cablesTo(1, 0) == 1; })) << "the drag makes the cable";
    EXPECT_EQ(cablesTo(0, 0), 1) << "the first cable stays";
    EXPECT_EQ(cablesTo(1, 1), 0);
    shot("canvas-dragged");

    // Tapped: the right side's socket, then the second bus's.
    press(systemSocket("R"));
    EXPECT_TRUE(waitFor([&] { return canvasModel()->property("armed").toInt() >= 0; })) << "the first tap arms";
    shot("canvas-armed");
    press(busSockets()[1]);
    ASSERT_TRUE(waitFor([&] { return cablesTo(1, 1) == 1; })) << "the second tap makes the cable";
    EXPECT_EQ(canvasModel()->property("armed").toInt(), -1);
    const std::size_t cables = patch()->graph.cables.size();
    EXPECT_EQ(cables, 4u);

    // Both sides' cables meet at the second bus's socket: clicks on one spot just off it go round them.
    QQuickItem* bus = busSockets()[1];
    const QPoint spot = bus->mapToGlobal(QPointF(-bus->width() * 0.9, bus->height() / 2)).toPoint();
    clickAt(spot);
    ASSERT_TRUE(waitFor([&] { return !selected().isEmpty(); })) << "a click on the cables picks one";
    const QString firstPick = selected();
    shot("canvas-selected");
    settle(600);  // not a double click
    clickAt(spot);
    ASSERT_TRUE(waitFor([&] { return !selected().isEmpty() && selected() != firstPick; }))
        << "a second click on the same spot picks the other cable";
    settle(600);
    clickAt(spot);
    EXPECT_TRUE(waitFor([&] { return selected() == firstPick; })) << "and a third comes back round";

    // Escape lets the selection go and changes no cable.
    key(QStringLiteral("Escape"));
    // (The closed virtual bus popover's panel once took every Escape from the window.)
    EXPECT_TRUE(waitFor([&] { return selected().isEmpty(); })) << "Escape reaches the canvas";
    EXPECT_EQ(patch()->graph.cables.size(), cables);
    EXPECT_TRUE(companion->isVisible());

    // Muted from its card: the system audio's own trim, not its cables.
    QQuickItem* card = nullptr;
    std::vector<QQuickItem*> cards;
    shownAll(QStringLiteral("canvas.source."), cards);
    for (QQuickItem* c : cards)
        if (c->property("card").toMap().value("title").toString().contains(QStringLiteral("System audio")) ||
            c->property("card").toMap().value("title").toString().contains(QStringLiteral("系统声音")))
            card = c;
    ASSERT_TRUE(card);
    press(within(card, QStringLiteral("canvas.mute")));
    ASSERT_TRUE(waitFor([&] {
        const auto* p = patch();
        if (!p || !p->graph.sourceMix) return false;
        for (const auto& [source, mix] : *p->graph.sourceMix)
            if (source.kind == Kind::system && mix.muted) return true;
        return false;
    })) << "the card's mute marks the source muted";
    for (const auto& c : patch()->graph.cables) EXPECT_FALSE(c.muted);
    shot("canvas-muted");
}
