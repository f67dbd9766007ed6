"""Screen mock-ups: the shipped pictures put together where the screens and layouts place them, so a
person can judge how a theme looks in play (the game itself builds these screens in code)."""
import math

from PIL import Image, ImageDraw, ImageFont

from . import geometry as g

W, H = g.DESIGN_W, g.DESIGN_H


class Screen:
    def __init__(self):
        self.image = Image.new("RGBA", (W, H), (0, 0, 0, 255))

    def put(self, picture, x, y, anchor=(0.5, 0.5), scale=1.0, rotation=0.0, opacity=1.0):
        """Draws a picture with its anchor on design point (x, y) (origin bottom-left); scale is one
        factor or (x, y) factors; rotation in degrees clockwise about the anchor."""
        pic = picture.convert("RGBA")
        sx, sy = scale if isinstance(scale, tuple) else (scale, scale)
        if (sx, sy) != (1.0, 1.0):
            pic = pic.resize((max(1, round(pic.width * sx)), max(1, round(pic.height * sy))),
                             Image.LANCZOS)
        ax, ay = pic.width * anchor[0], pic.height * (1 - anchor[1])
        if rotation:
            pad = int(math.hypot(pic.width, pic.height)) + 2
            canvas = Image.new("RGBA", (2 * pad, 2 * pad), (0, 0, 0, 0))
            canvas.paste(pic, (int(pad - ax), int(pad - ay)))
            pic = canvas.rotate(-rotation, resample=Image.BICUBIC, center=(pad, pad))
            ax = ay = pad
        if opacity < 1.0:
            alpha = pic.getchannel("A").point(lambda v: int(v * opacity))
            pic.putalpha(alpha)
        self.image.alpha_composite(pic, (int(round(x - ax)), int(round(H - y - ay))))

    def text(self, text, x, y, font, size, color=(255, 255, 255)):
        draw = ImageDraw.Draw(self.image)
        draw.text((x, H - y), text, font=ImageFont.truetype(str(font), size), fill=color,
                  anchor="mm")


def theme_font(theme, fonts):
    return fonts["chalk"] if theme.prefix == "chalk_" else fonts["neon"]


def game_backdrop(theme, frames, pictures, top_frame):
    """The game screen's background, bench, board and the frame at the top (scoreboard or menu)."""
    s = Screen()
    cx, cy = g.BOARD_CENTRE
    s.put(pictures[theme.prefix + "background.jpg"], cx, cy)
    wood_y = g.WOOD_POS[1] + (15 if theme.prefix == "neon_" else 0)
    s.put(frames["Bench.png"], g.WOOD_POS[0], wood_y)
    s.put(frames[top_frame], *g.SCOREBOARD_POS)
    s.put(frames["Game_Board.png"], cx, cy)
    return s


def put_controls(s, frames):
    s.put(frames["pause_button.png"], W / 2, g.PAUSE_POS[1])
    s.put(frames["arrow.png"], *g.ARROW_POS)


def game_screen(theme, frames, pictures, fonts):
    s = game_backdrop(theme, frames, pictures, "ScoreBoard.png")
    s.put(frames["iconX_4.png"], *g.ICON_X_POS, scale=0.3)
    s.put(frames["iconO_4.png"], *g.ICON_O_POS, scale=0.3)
    if theme.prefix == "chalk_":
        s.put(frames["Selected_box.png"], *g.ICON_X_POS)
    else:
        s.put(frames["Selected_box.png"], 0, 0)
    put_controls(s, frames)
    font = theme_font(theme, fonts)
    for label, pos in (("2", g.WINS_X_POS), ("1", g.TIES_POS), ("0", g.WINS_O_POS)):
        s.text(label, *pos, font, 40)
    s.text("You", *g.NAME_X_POS, font, 28, (255, 255, 0))
    s.text("Opponent", *g.NAME_O_POS, font, 24)

    def centre(i):
        return 35 + 67 + 135 * (i % 3), 600 - 67 - 135 * (i // 3)
    for i, piece in ((0, "iconX_4.png"), (4, "iconX_4.png"), (8, "iconX_4.png"),
                     (1, "iconO_4.png"), (6, "iconO_4.png"), (5, "iconO_2.png")):
        s.put(frames[piece], *centre(i))
    # The falling diagonal as the game leaves it: from (62, 573), stretched to 1.3 on y.
    s.put(frames["line.png"], 62, 573, anchor=(0.5, 1.0), scale=(1.0, 1.3), rotation=-45)
    return s.image


def top_menu_screen(theme, frames, pictures, fonts):
    """The game screen with the difficulty menu slid down over the (faded-out) scoreboard."""
    s = game_backdrop(theme, frames, pictures, "ai_Frame.png")
    font = theme_font(theme, fonts)
    for caption, pos in (("Easy", g.EASY_POS), ("Medium", g.MEDIUM_POS), ("Hard", g.HARD_POS)):
        s.put(frames["Small_Button.png"], *pos)
        # Easy selected: the game colours its caption and leaves the other two white.
        easy = (87, 227, 229) if theme.prefix == "chalk_" else (0, 255, 255)
        s.text(caption, *pos, font, 22, easy if caption == "Easy" else (255, 255, 255))
    put_controls(s, frames)
    return s.image


def menu_screen(theme, frames, pictures, fonts):
    s = Screen()
    s.put(pictures[theme.prefix + "background.jpg"], W / 2, H / 2)
    y = H / 1.8
    neon = theme.prefix == "neon_"
    s.put(frames["Title.png"], W / 2, H / 1.1)
    buttons = (("1 Player", "singlePlayerButton.png", (-50, -10)),
               ("2 Player", "twoPlayerButton.png", (-50, 10)),
               ("Online Mode", "onlineButton_gray.png", (-10, 0)))
    for title, picture, offset in buttons:
        pic = frames["Large_Button.png" if neon else picture]
        x = W / 2 + (offset[0] if neon else 0)
        by = y + (offset[1] if neon else 0)
        s.put(pic, x, by)
        s.text(title, x, by, fonts["chalk"], 28, (0, 0, 0))
        y -= H * 0.1 + pic.height
    s.text("connected successfully!", W / 2, H * 0.1, fonts["chalk"], 24)
    return s.image


def pause_screen(theme, frames, pictures):
    s = Screen()
    s.put(pictures[theme.prefix + "background.jpg"], 240, 400)
    s.put(frames["Circle.png"], *g.PAUSE_CENTRE)
    neon = theme.prefix == "neon_"
    cx, cy = g.PAUSE_CENTRE
    s.put(frames["play_button.png"], cx, cy - (20 if neon else 0))
    rx, ry = g.PAUSE_RESET
    s.put(frames["reset_button.png"], rx + (5 if neon else 0), ry - (10 if neon else 0))
    mx, my = g.PAUSE_MENU
    s.put(frames["home_button.png"], mx, my + 5 - (10 if neon else 0))
    vx, vy = g.PAUSE_VOLUME
    s.put(frames["sound_button_on.png"], vx, vy + (5 if neon else 0))
    s.put(frames["sound_button_off_stick.png"], vx, vy + (5 if neon else 0))
    return s.image


def exit_screen(theme, frames, pictures, fonts):
    s = Screen()
    s.image = game_screen(theme, frames, pictures, fonts)
    s.put(pictures["Tint.png"], 240, 400)
    s.put(pictures[theme.prefix + "Exit_Frame.png"], *g.EXIT_FRAME_POS)
    neon = theme.prefix == "neon_"
    font = fonts["neon"] if neon else fonts["chalk"]
    d = 10 if neon else 0
    s.text("¿Quieres salir del juego?", g.EXIT_MESSAGE_POS[0], g.EXIT_MESSAGE_POS[1] + d, font, 24)
    s.text("Sí", g.EXIT_YES_POS[0], g.EXIT_YES_POS[1] - d, font, 30,
           (255, 0, 0) if neon else (244, 97, 97))
    s.text("No", g.EXIT_NO_POS[0], g.EXIT_NO_POS[1] - d, font, 30,
           (0, 255, 0) if neon else (97, 244, 104))
    return s.image


def search_screen(theme, frames, pictures, fonts):
    s = Screen()
    s.image = menu_screen(theme, frames, pictures, fonts)
    s.image.alpha_composite(Image.new("RGBA", (W, H), (0, 0, 0, 180)))
    s.put(pictures["chalk_bkgSearchingOpp.png"], 0.5 * W, 0.5 * H)
    s.put(pictures["sprPlayerPhoto.png"], 0.315 * W, 0.628 * H)
    s.put(pictures["oppPlayerImg.png"].crop((94 * 7, 0, 94 * 8, 94)), 0.71 * W, 0.628 * H)
    s.text("You", 0.315 * W, 0.525 * H, fonts["gothic"], 23)
    s.text("Opponent", 0.71 * W, 0.525 * H, fonts["gothic"], 23)
    s.text("00:42", 0.53 * W, 0.455 * H, fonts["gothic"], 23)
    s.text("Searching for a player...", 0.53 * W, 0.38 * H, fonts["gothic"], 20)
    return s.image


def screens(theme, frames, pictures, fonts, menu_frames):
    """The main menu (with its own sheets' frames), the game, the game with its difficulty menu
    down, the pause menu, the exit pop-up and the search pop-up, side by side."""
    shots = [menu_screen(theme, menu_frames, pictures, fonts),
             game_screen(theme, frames, pictures, fonts),
             top_menu_screen(theme, frames, pictures, fonts),
             pause_screen(theme, frames, pictures),
             exit_screen(theme, frames, pictures, fonts),
             search_screen(theme, menu_frames, pictures, fonts)]
    sheet = Image.new("RGB", (len(shots) * (W + 12) + 12, H + 24), (24, 24, 26))
    for i, shot in enumerate(shots):
        sheet.paste(shot.convert("RGB"), (12 + i * (W + 12), 12))
    return sheet
