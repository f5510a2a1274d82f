// Lists that make elements only for the rows in view, so that a stop of 400,000 pictures
// or a run of thousands of stops costs no more than a screenful: rows of one size, along
// a box that scrolls down (the -I lines) or across (the thumbnails). Past the length a
// browser lays out, the box's track is shorter than the rows and scrolling it moves
// through them in proportion.
'use strict';

const ZrvLists = (() => {
  const SPARE = 3;             // rows made past each end of the view
  const LONGEST = 8_000_000;   // px: the longest track, well within what browsers lay out

  // box: the box that scrolls; size: one row's height (or width, across); make(i): row i's
  // element; across: a strip rather than a column; most: the rows the box is sized for.
  function virtual({ box, size, make, across = false, most = Infinity }) {
    const track = document.createElement('div');
    track.className = 'track';
    track.setAttribute('role', 'none');
    box.append(track);
    let count = 0;
    let made = new Map();  // row -> its element, for the rows in view
    const offset = () => (across ? box.scrollLeft : box.scrollTop);
    const scrollTo = (at) => {
      box[across ? 'scrollLeft' : 'scrollTop'] = at;
    };
    const extent = () => (across ? box.clientWidth : box.clientHeight);
    const length = () => Math.min(count * size, LONGEST);
    // How many px of rows one px of the track stands for.
    const ratio = () => {
      const rows = count * size;
      const view = extent();
      return rows > length() && length() > view ? (rows - view) / (length() - view) : 1;
    };

    // The rows in view; those already made stay (and keep any focus) unless `anew`.
    function render(anew = false) {
      const at = offset();
      const seen = at * ratio();  // where the view starts among the rows
      const first = Math.max(0, Math.floor(seen / size) - SPARE);
      const last = Math.min(count, Math.ceil((seen + extent()) / size) + SPARE);
      const rows = new Map();
      for (let i = first; i < last; i += 1) {
        const row = (!anew && made.get(i)) || make(i);
        row.style[across ? 'left' : 'top'] = `${at + i * size - seen}px`;
        rows.set(i, row);
      }
      // Rows that stay are left in place: taking a focused row out of the page, even to put
      // it straight back, would drop the focus to the page's body.
      for (const [i, row] of made) if (rows.get(i) !== row) row.remove();
      for (const row of rows.values()) if (row.parentNode !== track) track.append(row);
      made = rows;
    }

    box.addEventListener('scroll', () => render(), { passive: true });
    return {
      // A new number of rows: new ones from the first, scrolled back there; or (`more`)
      // the same rows and more after them, the box left where it was.
      resize(rows, more = false) {
        count = rows;
        track.style[across ? 'width' : 'height'] = `${length()}px`;
        if (!across) box.style.height = `${Math.min(rows, most) * size}px`;
        if (!more) scrollTo(0);
        render(!more);
      },
      // Scrolls so that row i is in view, then makes the rows.
      reveal(i) {
        const start = i * size;
        const seen = offset() * ratio();
        if (start < seen) scrollTo(start / ratio());
        else if (start + size > seen + extent()) scrollTo((start + size - extent()) / ratio());
        render();
      },
    };
  }

  return { virtual };
})();
