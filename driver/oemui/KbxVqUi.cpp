// The UI plug-in module: its entry points (the class object, unload check, load and unload).
