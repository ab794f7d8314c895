-- Run by ardour7-lua: a fresh session with one MIDI track whose instrument is the plug-in, its MIDI input
-- fed by a JACK MIDI port that plays notes. The session is saved, then rolled twice: with the track's MIDI
-- input off (nothing reaches the plug-in: the session must stay clean) and on (the plug-in records the
-- notes into its melody, an edit no parameter carries: the session must be modified). The session as it
-- was before the take is kept as the snapshot "antes"; after the take it is saved in place.
-- Ardour's Lua cannot read the session's modified flag: the check preloads sujo.c, which appends a line to
-- MARKS_FILE each time Ardour marks the session modified; this script appends its own marks there.
-- arguments: SESSION_DIR LV2|VST3 URI-OR-UID MIDI_SOURCE_PORT MARKS_FILE
-- prints STAGE lines as it goes.
local dir, kind, id, source, marks = arg[1], arg[2], arg[3], arg[4], arg[5]

local function stage(name)
	print("STAGE " .. name)
	io.stdout:flush()
end

local function mark(name)
	local f = io.open(marks, "a")
	f:write("MARK " .. name .. "\n")
	f:close()
end

AudioEngine:set_backend("JACK", "", "")
local s = create_session(dir, "dirty", 48000)
if not s then print("ERROR no session") return end
stage("session")
local pi = ARDOUR.LuaAPI.new_plugin_info(id, kind == "LV2" and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3)
if pi:isnil() then print("ERROR Ardour does not know the " .. kind .. " plug-in " .. id) return end
local track = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1), ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2),
	true, pi, nil, nil, 1, "Q", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, false):front()
if track:the_instrument():isnil() then print("ERROR the plug-in did not load") return end
sleep(1)
local input = track:input():midi(0)
input:disconnect_all()
input:connect(source)
local mt = track:to_track():to_midi_track()
-- the live input goes to the instrument whether or not the transport rolls
track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)

local function roll(seconds)
	Session:request_locate(0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
	sleep(0.5)
	Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
	sleep(seconds)
	Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
	sleep(1)
end

mt:set_input_active(false)
Session:save_state("")
sleep(0.5)
mark("saved")
roll(3)
mark("rolled-without-notes")
mt:set_input_active(true)
Session:save_state("")
sleep(0.5)
mark("saved-again")
Session:save_state("antes", false, false, false, false, false)
sleep(0.5)
roll(3)
mark("rolled-with-notes")
Session:save_state("")
stage("done")
