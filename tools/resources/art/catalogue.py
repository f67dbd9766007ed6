"""Every sheet, frame and picture the game names, per theme, with the code that draws it."""
from functools import partial

from . import frames as f
from . import pictures as p


def game_play(theme):
    sheet = {
        "Notification_bg.png": f.notification,
        "Bench.png": p.bench,
        "ScoreBoard.png": f.scoreboard,
        "Game_Board.png": f.board,
        "pause_button.png": f.pause_button,
        "ai_Frame.png": f.ai_frame,
        "pvp_Frame.png": f.pvp_frame,
        "arrow.png": f.arrow,
        "Small_Button.png": f.small_button,
        "Large_Button.png": f.large_button,
        "Loading_icon.png": f.loading_icon,
        "Selected_box.png": f.selected_box,
        "line.png": f.win_line,
    }
    for step in range(1, 5):
        sheet[f"iconX_{step}.png"] = partial(f.piece_x, step=step)
        sheet[f"iconO_{step}.png"] = partial(f.piece_o, step=step)
    return sheet


def sheets(theme, fonts):
    """{plist name: {frame name: drawing(theme)}} for one theme."""
    pre = theme.prefix
    return {
        pre + "GamePlay.plist": game_play(theme),
        pre + "MainMenu.plist": {
            "Title.png": partial(f.title, fonts=fonts),
            "Large_Button.png": f.menu_large_button,
        },
        pre + "MainMenuScene.plist": {
            "singlePlayerButton.png": f.single_player_button,
            "twoPlayerButton.png": f.two_player_button,
            "onlineButton.png": f.online_button,
        },
        pre + "MainMenuScene_gray.plist": {
            "onlineButton_gray.png": f.online_button_gray,
        },
        pre + "PauseMenu.plist": {
            "play_button.png": f.play_button,
            "reset_button.png": f.reset_button,
            "home_button.png": f.home_button,
            "sound_button_on.png": f.sound_on_button,
            "sound_button_off_stick.png": f.sound_off_stick,
            "Circle.png": f.pause_circle,
        },
    }


def themed_pictures(theme, fonts):
    """{file name: drawing()} of the picture files that carry the theme prefix."""
    pre = theme.prefix
    return {
        pre + "background.jpg": partial(p.background, theme),
        pre + "opponent_dc_bg.png": partial(p.opponent_left_notice, theme, fonts),
        pre + "player_dc_bg.png": partial(p.player_left_notice, theme, fonts),
        pre + "Exit_Frame.png": partial(p.exit_frame, theme, fonts),
    }


def shared_pictures(chalk, fonts):
    """Picture files without a theme prefix (and the search card, which both themes share)."""
    return {
        "Tint.png": p.tint,
        "chalk_bkgSearchingOpp.png": partial(p.search_card, chalk, fonts),
        "sprPlayerPhoto.png": p.player_photo,
        "oppPlayerImg.png": p.opponent_strip,
    }
