"""Contact sheets: every frame and picture of a theme with its name, for a person to look over."""
from PIL import Image, ImageDraw, ImageFont

CELL_W, CELL_H, LABEL_H = 236, 200, 44
COLUMNS = 6


def contact_sheet(title, items, font_file, backdrop):
    """items: list of (name, PIL image). Each is scaled to fit its cell and drawn on the theme's own
    board colour, with its name below."""
    rows = (len(items) + COLUMNS - 1) // COLUMNS
    sheet = Image.new("RGB", (COLUMNS * CELL_W, 50 + rows * (CELL_H + LABEL_H)), (24, 24, 26))
    draw = ImageDraw.Draw(sheet)
    font = ImageFont.truetype(str(font_file), 15)
    small = ImageFont.truetype(str(font_file), 12)
    draw.text((12, 12), title, font=ImageFont.truetype(str(font_file), 24), fill=(240, 240, 240))
    for i, (name, image) in enumerate(items):
        col, row = i % COLUMNS, i // COLUMNS
        x, y = col * CELL_W, 50 + row * (CELL_H + LABEL_H)
        draw.rectangle([x + 4, y + 4, x + CELL_W - 5, y + CELL_H - 1], fill=backdrop)
        img = image.convert("RGBA")
        scale = min((CELL_W - 16) / img.width, (CELL_H - 12) / img.height, 1.0)
        if scale < 1.0:
            img = img.resize((max(1, round(img.width * scale)), max(1, round(img.height * scale))),
                             Image.LANCZOS)
        sheet.paste(img, (x + (CELL_W - img.width) // 2, y + (CELL_H - img.height) // 2 + 2), img)
        sheet_name, _, frame = name.rpartition(": ")
        draw.text((x + CELL_W // 2, y + CELL_H + 12), frame, font=font, fill=(235, 235, 235),
                  anchor="mm")
        detail = f"{sheet_name}  {image.width}x{image.height}" if sheet_name else \
            f"file  {image.width}x{image.height}"
        draw.text((x + CELL_W // 2, y + CELL_H + 31), detail, font=small, fill=(160, 160, 160),
                  anchor="mm")
    return sheet
