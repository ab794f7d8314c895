-- Run by ardour7-lua: opens the session NAME in SESSION_DIR again (its plug-in given the state Ardour
-- saved) and saves it as the snapshot SNAPSHOT (the plug-in asked for its state anew).
-- arguments: SESSION_DIR NAME SNAPSHOT
-- prints STAGE lines as it goes.
local dir, name, snapshot = arg[1], arg[2], arg[3]

AudioEngine:set_backend("JACK", "", "")
local s = load_session(dir, name)
if not s then print("ERROR the session did not open") return end
print("STAGE session")
io.stdout:flush()
sleep(1)
Session:save_state(snapshot, false, false, false, false, false)
sleep(0.5)
print("STAGE done")
