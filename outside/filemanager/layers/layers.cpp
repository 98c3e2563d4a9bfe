// The base and window layers as one shared library for the file manager host and the
// extension modules it loads; its content is the two static layers, linked whole.
