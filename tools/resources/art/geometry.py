"""Positions shared by the layouts and the pictures drawn to fit them (design points, origin bottom-left).

The game screen's board touch area is fixed by the game code: x 35..440, y 195..600. The board picture
is centred on the "backGround" placeholder, so that placeholder sits on the centre of the touch area.
"""

DESIGN_W, DESIGN_H = 480, 800

# Touch area of the board and its cells (405 points, 135 per cell).
BOARD_LEFT, BOARD_TOP, BOARD_SIDE = 35.0, 600.0, 405.0
BOARD_CENTRE = (BOARD_LEFT + BOARD_SIDE / 2, BOARD_TOP - BOARD_SIDE / 2)  # (237.5, 397.5)
CELL = 135

# Full-screen pictures (backgrounds, tint) are placed at (240, 400), (237.5, 397.5) or on a layout
# placeholder; a margin on every side keeps the whole 480 x 800 area covered from any of those.
FULL_W, FULL_H = 500, 820

BOARD_PICTURE = 420  # square; covers the touch area with 7.5 points to spare on every side

# Scoreboard and the sliding top menu share one place; the menu rests 200 points higher when up.
SCOREBOARD_POS = (240, 712)
SCOREBOARD_SIZE = (452, 140)
# The names sit under the icons; "Opponent" in the neon font at the turn highlight's size 28 is 151
# points wide and must stay clear of the scoreboard's border.
ICON_X_POS = (112, 742)
ICON_O_POS = (368, 742)
NAME_X_POS = (112, 680)
NAME_O_POS = (368, 680)
WINS_X_POS = (178, 730)
TIES_POS = (240, 730)
WINS_O_POS = (302, 730)
TIES_MARK_POS = (240, 690)  # the "=" drawn on the scoreboard under the tie counter
ARROW_POS = (240, 626)

# The difficulty buttons are wider than the game's nominal 90 so that "Medium" / "Normal" in the
# neon font at size 22 (93 points) fits inside the drawn outline.
SMALL_BUTTON = (126, 70)
LARGE_BUTTON = (140, 70)
EASY_POS = (110, 712)
MEDIUM_POS = (240, 712)
HARD_POS = (370, 712)
OFFLINE_POS = (150, 712)
ONLINE_CAPTION_POS = (330, 712)

WOOD_POS = (240, 150)
PAUSE_POS = (240, 68)

# Win line: hangs from its top-middle; the longest run is a diagonal scaled by 1.3 on y.
LINE_SIZE = (26, 372)

# Exit pop-ups: the frame is centred on the screen; the yes / no plates are drawn on it.
EXIT_FRAME_POS = (240, 400)
EXIT_FRAME_SIZE = (440, 280)
EXIT_MESSAGE_POS = (240, 455)
EXIT_YES_POS = (145, 335)
EXIT_NO_POS = (335, 335)
EXIT_BUTTON_SIZE = (150, 70)

# Pause menu: resume in the centre, the three others around it inside the circle.
PAUSE_CENTRE = (240, 400)
PAUSE_RESET = (125, 470)
PAUSE_MENU = (355, 465)  # the game raises the main-menu button by 5
PAUSE_VOLUME = (240, 265)
PAUSE_CIRCLE = 390
PAUSE_RESUME_BUTTON = 132
PAUSE_SMALL_BUTTON = 100

# Main menu (built in code): buttons of this size keep the three buttons clear of the status line.
MENU_BUTTON = (300, 72)
TITLE_SIZE = (400, 140)

# Opponent search pop-up.
SEARCH_CARD = (420, 380)
FACE = 94
FACES = 20
