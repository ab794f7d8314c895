-- Run by ardour7-lua: a fresh session at 120 BPM 4/4 with one MIDI track whose instrument is the LV2 with
-- the preset MAO (the left hand on; only bass, arpeggio and pad sounding), recorded by an audio track, rolled
-- from 0 for 8 bars while chords are played into the plug-in below its split: D minor early in bar 3,
-- F major in bar 5, E major in bar 7 (each a few hundredths of a second after the bar line: they take
-- over at once).
-- arguments: SESSION_DIR URI
-- prints STAGE lines, CHORD lines (bar and sample where each was sent) and RECORDED lines at the end.
local dir, uri = arg[1], arg[2]

local function stage(name)
	print("STAGE " .. name)
	io.stdout:flush()
end

AudioEngine:set_backend("JACK", "", "")
local s = create_session(dir, "mao", 48000)
if not s then print("ERROR no session") return end
stage("session")
local rate = Session:nominal_sample_rate()
local tm = Temporal.TempoMap.fetch_writable()
tm:set_tempo(Temporal.Tempo(120, 120, 4), Temporal.timepos_t(0))
tm:set_meter(Temporal.Meter(4, 4), Temporal.timepos_t(0))
Temporal.TempoMap.update(tm)

local pi = ARDOUR.LuaAPI.new_plugin_info(uri, ARDOUR.PluginType.LV2)
if pi:isnil() then print("ERROR Ardour does not know the LV2 plug-in " .. uri) return end
local midi = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1), ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2),
	true, pi, nil, nil, 1, "MAO", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, false):front()
local insert = midi:the_instrument():to_insert()
local plugin = insert:plugin(0)
local preset = plugin:preset_by_label("MAO")
if not preset or not plugin:load_preset(preset) then print("ERROR the preset MAO did not load") return end
local rec = Session:new_audio_track(2, 2, nil, 1, "rec-MAO", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, false):front()
stage("plugins")
sleep(1)
for c = 0, 1 do
	local input = rec:input():audio(c)
	input:disconnect_all()
	input:connect(midi:output():audio(c):name())
end
rec:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
stage("connected")

-- A chord straight into the plug-in (not through the track's input).
local parser = ARDOUR.RawMidiParser()
local function send(bytes)
	for _, b in ipairs(bytes) do
		if parser:process_byte(b) then
			insert:write_immediate_event(Evoral.EventType.MIDI_EVENT, parser:buffer_size(), parser:midi_buffer())
		end
	end
end
local chords = { { 3, { 50, 53, 57 } }, { 5, { 41, 45, 48 } }, { 7, { 40, 44, 47 } } }

Session:request_locate(0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
Session:maybe_enable_record(false)
sleep(1)
Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
local bar = 2 * rate -- samples per bar at 120 BPM
local next = 1
local started = ARDOUR.LuaAPI.monotonic_time()
while Session:transport_sample() < 16.5 * rate do
	if not AudioEngine:running() then print("HALTED rolling") return end
	if ARDOUR.LuaAPI.monotonic_time() - started > 40 * 1e6 then print("ERROR the transport did not get on") return end
	local c = chords[next]
	if c and Session:transport_sample() >= (c[1] - 1) * bar + 0.02 * rate then
		local now = Session:transport_sample()
		for _, n in ipairs(c[2]) do send({ 0x90, n, 100 }) end
		print(string.format("CHORD %d %d", c[1], now))
		next = next + 1
	end
	ARDOUR.LuaAPI.usleep(2000)
end
Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
stage("rolled")
local waited = 0
while (Session:transport_rolling() or Session:actively_recording()) and waited < 100 do
	sleep(0.05)
	waited = waited + 1
end
sleep(1)
for r in rec:playlist():region_list():iter() do
	local ar = r:to_audioregion()
	for c = 0, ar:n_channels() - 1 do
		print(string.format("RECORDED MAO %d %d %d %s", c, r:position():samples(), r:length():samples(),
			r:source(c):to_filesource():path()))
	end
end
Session:save_state("")
stage("done")
