meta:
  id: pc98_screen_device
  title: zrvl's virtual PC-9801 screen device (version 2)
  endian: le
  license: MIT
doc: |
  The shared file of the virtual screen (docs/screen-device.md, pc98screen(5)): a header,
  the display state, the 16 palette registers, the four graphics planes, then the key
  buffer, the program waiting for a key and the text screen. Numbers are little-endian,
  as the machine that maps the file writes them. A version-1 device ends after the planes.
seq:
  - id: magic
    contents: PC98SCRN
  - id: version
    type: u4
    valid:
      any-of: [1, 2]
  - id: size
    type: u4
    doc: The whole record's size, 270,392 bytes for version 2.
  - id: hires
    type: u1
    doc: Machine kind, 0 normal, 1 high-resolution.
  - id: analog_mode
    type: u1
  - id: mode_640x400
    type: u1
  - id: graphics_on
    type: u1
  - id: text_hidden
    type: u1
  - id: grcg_mode
    type: u1
    doc: The graphic charger's mode register (port 7Ch).
  - id: grcg_tiles
    type: u1
    repeat: expr
    repeat-expr: 4
    doc: The charger's tile registers of planes 0..3 (port 7Eh).
  - id: grcg_tile_next
    type: u1
  - id: reserved0
    size: 3
  - id: palette
    type: palette_register
    repeat: expr
    repeat-expr: 16
  - id: reserved1
    size: 16
  - id: planes
    type: plane
    repeat: expr
    repeat-expr: 4
    doc: Blue, red, green, intensity; a pixel's colour is b + 2r + 4g + 8i.
  - id: key_buffer
    type: key_buffer
    if: version >= 2
  - id: key_waiter
    type: u4
    doc: The process id of a program waiting for a key, 0 when none.
    if: version >= 2
  - id: reserved2
    type: u4
    if: version >= 2
  - id: text
    type: text_screen
    if: version >= 2
types:
  palette_register:
    seq:
      - id: red
        type: u1
      - id: green
        type: u1
      - id: blue
        type: u1
    doc: The raw bytes last written; the machine shows the low 4 bits.
  plane:
    seq:
      - id: visible
        size: 32000
        doc: 80 bytes a line, 400 lines, bit 7 the leftmost pixel.
      - id: off_screen
        size: 33536
        doc: Memory that keeps what is written and is never shown.
  key_buffer:
    seq:
      - id: padding
        size: 2
        doc: Aligns the buffer to 8 bytes.
      - id: taken
        type: u4
      - id: claimed
        type: u4
      - id: slots
        type: u8
        repeat: expr
        repeat-expr: 16
    instances:
      keys_waiting:
        value: 'claimed - taken'
        doc: The counters only move forward; their difference is the keys not yet read.
  text_cell:
    seq:
      - id: code
        type: u2
        doc: A half-width byte, or a full-width character's Shift JIS code in both halves.
      - id: attribute
        type: u1
        doc: 'Bits 7..5 green, red, blue; 4 vertical line; 3 underline; 2 reverse; 1 blink; 0 shown.'
      - id: part
        type: u1
  text_screen:
    seq:
      - id: cells
        type: text_cell
        repeat: expr
        repeat-expr: 2000
        doc: 25 rows of 80 cells.
      - id: cursor_row
        type: u1
      - id: cursor_column
        type: u1
      - id: column_over
        type: u1
      - id: cursor_shown
        type: u1
      - id: function_keys_shown
        type: u1
      - id: attribute
        type: u1
      - id: reserved
        size: 2
