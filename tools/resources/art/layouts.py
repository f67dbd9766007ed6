"""The four layout files (engine/docs/layout-format.md), built from the shared geometry."""
import json
import re

from . import geometry as g

CHALK_FONT = "CoveredByYourGrace.ttf"


def node(name, pos, **extra):
    record = {"type": "Node", "name": name, "position": list(pos)}
    record.update(extra)
    return record


def text(name, pos, size, text_="", font=CHALK_FONT, **extra):
    record = {"type": "Text", "name": name, "position": list(pos), "text": text_, "font": font,
              "fontSize": size}
    record.update(extra)
    return record


def root(class_name, children):
    return {"format": "trelline-layout", "version": 1,
            "root": {"type": "Node", "name": class_name, "customClass": class_name,
                     "size": [g.DESIGN_W, g.DESIGN_H], "children": children}}


def game_scene():
    # Placeholders are empty nodes: the screen reads their positions and builds its own sprites.
    placeholders = [
        node("backGround", g.BOARD_CENTRE),
        node("wood", g.WOOD_POS),
        node("scoreBoard", g.SCOREBOARD_POS),
        node("x", g.ICON_X_POS),
        node("o", g.ICON_O_POS),
        node("pause", g.PAUSE_POS),
        node("arrow", g.ARROW_POS),
        node("easyBtn", g.EASY_POS),
        node("mediumBtn", g.MEDIUM_POS),
        node("hardBtn", g.HARD_POS),
        node("offlineBtn", g.OFFLINE_POS),
    ]
    scores = [
        text("lbl_P1_W", g.WINS_X_POS, 40, "0", z=1),
        text("lbl_P2_W", g.WINS_O_POS, 40, "0", z=1),
        text("lblDraw", g.TIES_POS, 40, "0", z=1),
        text("lblX", g.NAME_X_POS, 24, "You", z=1),
        text("lblO", g.NAME_O_POS, 24, "Opponent", z=1),
        text("lblPlayersPopUp", (240, 400), 24, "", font="GOTHIC.ttf", z=1),
    ]
    # Captions of the top menu; they slide with it. The last three are filled but never shown.
    captions = [
        text("lblEasy", g.EASY_POS, 22),
        text("lblMedium", g.MEDIUM_POS, 22),
        text("lblHard", g.HARD_POS, 22),
        text("lblOffline", g.OFFLINE_POS, 24),
        text("lblOnline", g.ONLINE_CAPTION_POS, 24),
        text("lblQuickGame", (240, 520), 24, visible=False),
        text("lblShowInvites", (240, 480), 24, visible=False),
        text("lblInviteFriends", (240, 440), 24, visible=False),
    ]
    parent = node("lbl_parent", (0, 0), z=2, children=captions)
    return root("GameScene", placeholders + scores + [parent])


def exit_pop_up(class_name, message_id):
    bw, bh = g.EXIT_BUTTON_SIZE
    texts = [
        text("lblYes", g.EXIT_YES_POS, 30, textColor=[244, 97, 97, 255]),
        text("lblNo", g.EXIT_NO_POS, 30, textColor=[97, 244, 104, 255]),
        text(message_id, g.EXIT_MESSAGE_POS, 24),
    ]
    # The yes / no plates are drawn on the themed frame; the buttons are the touch areas over them.
    buttons = [
        {"type": "Button", "name": "btn_yes", "position": list(g.EXIT_YES_POS), "size": [bw, bh],
         "clickCallback": "onClick", "z": 1},
        {"type": "Button", "name": "btn_no", "position": list(g.EXIT_NO_POS), "size": [bw, bh],
         "clickCallback": "onClick", "z": 1},
    ]
    children = [
        node("bkg_Tint", (240, 400)),
        node("bkgPopUp", g.EXIT_FRAME_POS),
        *buttons,
        node("lbl_parent", (0, 0), z=2, children=texts),
    ]
    return root(class_name, children)


def pause_menu():
    return root("PauseMenu", [
        node("tint", (240, 400)),
        node("center", g.PAUSE_CENTRE),
        node("reset", g.PAUSE_RESET),
        node("menu", g.PAUSE_MENU),
        node("feedback", g.PAUSE_VOLUME),
    ])


LAYOUTS = {
    "GameScene": game_scene,
    "GameExitPopUp": lambda: exit_pop_up("GameExitPopUp", "lblInfo"),
    "MultiplayerExitPopUp": lambda: exit_pop_up("MultiplayerExitPopUp", "lblMpExitInfo"),
    "PauseMenu": pause_menu,
}


NUMBER_LIST = re.compile(r"\[\s*(-?[\d.]+(?:,\s*-?[\d.]+)*)\s*\]")


def dumps(document):
    """Indented JSON with number pairs and colours kept on one line, for reading by hand."""
    text = json.dumps(document, indent=2, ensure_ascii=False)
    return NUMBER_LIST.sub(lambda m: "[" + ", ".join(re.split(r",\s*", m.group(1))) + "]", text)


def write_all(res_dir):
    written = []
    for base, build in LAYOUTS.items():
        path = res_dir / f"{base}.layout.json"
        path.write_text(dumps(build()) + "\n", encoding="utf-8")
        written.append(path)
    return written
