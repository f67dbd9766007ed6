"""Drawing code for Trelline's pictures, sprite sheets, layouts and sounds."""
