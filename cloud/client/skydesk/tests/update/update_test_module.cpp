// A module the automatic updater's tests publish on the update host: signed at build time,
// it is what a module the client may load looks like. Loading it runs nothing.
extern "C" __attribute__((visibility("default"))) int SkydeskUpdateTestModule() { return 7; }
