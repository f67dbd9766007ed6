// How far two pictures of the same scene are apart, and a picture of where.
//
// A pixel's difference is the largest of its three colour channels' differences (0..255). The
// two renderers (SDL's software renderer with FreeType text on the desktop, the browser's canvas
// with its own text rasteriser) differ in anti-aliasing, so single pixels along edges and letters
// may differ a lot. What tells a different picture from a differently smoothed one is the same
// measure over blocks of 8 x 8 pixels, each taken as its mean colour: smoothing evens out within a
// block, a word in another language, a line of another length or a picture out of place does not.
// Boxes in `ignore` (window pixels, top-left origin) are left out: what the scene leaves to
// chance there (the computer's random answer) is checked apart.

// Pixels differing by more than this count as clearly different.
export const CLEAR_DIFFERENCE = 64;
export const BLOCK = 8;

export function comparePictures(a, b, ignore = []) {
  if (a.width !== b.width || a.height !== b.height) {
    return { sameSize: false, mean: 255, clearShare: 1, worstBlock: 255, diff: null };
  }
  const { width, height } = a;
  const diff = new Uint8Array(width * height * 4);
  let total = 0, counted = 0, clear = 0;
  const ignored = (x, y) => ignore.some(box => x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const i = (y * width + x) * 4;
      const d = Math.max(Math.abs(a.data[i] - b.data[i]), Math.abs(a.data[i + 1] - b.data[i + 1]),
                         Math.abs(a.data[i + 2] - b.data[i + 2]));
      // The difference picture: the scene dimmed, clear differences red, small ones yellow.
      const grey = (a.data[i] + a.data[i + 1] + a.data[i + 2]) / 12;
      diff[i + 3] = 255;
      if (ignored(x, y)) {
        diff[i] = diff[i + 1] = grey; diff[i + 2] = grey + 60;
        continue;
      }
      total += d;
      ++counted;
      if (d > CLEAR_DIFFERENCE) { ++clear; diff[i] = 255; diff[i + 1] = 0; diff[i + 2] = 0; }
      else if (d > 16) { diff[i] = 255; diff[i + 1] = 220; diff[i + 2] = 0; }
      else { diff[i] = diff[i + 1] = diff[i + 2] = grey; }
    }
  }
  return { sameSize: true, mean: counted ? total / counted : 0, clearShare: counted ? clear / counted : 0,
           worstBlock: worstBlock(a, b, ignored), diff: { width, height, data: diff } };
}

// The largest difference between the mean colours of the same block in both pictures, over the
// blocks with no ignored pixel.
function worstBlock(a, b, ignored) {
  const { width, height } = a;
  let worst = 0;
  for (let top = 0; top + BLOCK <= height; top += BLOCK) {
    for (let left = 0; left + BLOCK <= width; left += BLOCK) {
      if (ignored(left, top) || ignored(left + BLOCK - 1, top + BLOCK - 1) ||
          ignored(left, top + BLOCK - 1) || ignored(left + BLOCK - 1, top)) continue;
      const sums = [0, 0, 0];
      for (let y = top; y < top + BLOCK; ++y) {
        for (let x = left; x < left + BLOCK; ++x) {
          const i = (y * width + x) * 4;
          for (let c = 0; c < 3; ++c) sums[c] += a.data[i + c] - b.data[i + c];
        }
      }
      worst = Math.max(worst, ...sums.map(sum => Math.abs(sum) / (BLOCK * BLOCK)));
    }
  }
  return worst;
}
